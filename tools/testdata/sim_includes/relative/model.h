#include "../../../../driver/display/edid_parse.h"
