// A pipe's timing generator off and on, around PLL changes. Starting waits a
// bounded time for the pipe's PLL to report lock and switches the pipe on
// even when the lock never comes.
#pragma once

void StopIGA1();
void StartIGA1();
void StopIGA2();
void StartIGA2();
