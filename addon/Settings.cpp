// SPDX-License-Identifier: MIT
#include "Settings.h"

// Ties each saved key to a saver field, which the lookup matches by member pointer.
const QK_Setting kQKSettings[QK_SETTING_COUNT] = {
	{"amplitude", &QK_SS::amplitude, 1, 30, 24},
	{"frequency", &QK_SS::frequency, 1, 30, 8},
	{"pause", &QK_SS::pause, 1, 20, 5},
};

const QK_Setting* qk_setting_of(int32 QK_SS::*field)
{
	for (const QK_Setting& setting : kQKSettings) {
		if (setting.field == field)
			return &setting;
	}
	// The panel dereferences the result directly, so each slider's field needs a row.
	return NULL;
}
