#include "Settings.h"

const QK_Setting kQKSettings[QK_SETTING_COUNT] = {
	{"amplitude", &QK_SS::amplitude, 1, 30, 24},
	{"frequency", &QK_SS::frequency, 1, 30, 8},
	{"pause", &QK_SS::pause, 1, 20, 5},
};
