// The records the first device object creates zeroed at start-up for later
// subsystems: the shrink records (only with UseShrink) and the cursor-plane
// records with the saved pointer shape. A record that exists is kept.
#pragma once

void CreateStartupRecords();
