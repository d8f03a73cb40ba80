#include <driver/core/tamber.h>
