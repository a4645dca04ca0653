// The document job and the opening of the finished document.
#include "kivo_main_win.h"

void TFkivo::RunJob() {}
void TFkivo::TimerTimer() { Terminate(); }
