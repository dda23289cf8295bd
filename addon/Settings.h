// SPDX-License-Identifier: MIT
#ifndef QK_SETTINGS_H
#define QK_SETTINGS_H

#include "QK_Quaver.h"

// The three settings: archive key, field, range and default. The restore,
// the panel's sliders and the tests all read this one table.
struct QK_Setting {
	const char* key;
	int32 QK_SS::*field;
	int32 minimum;
	int32 maximum;
	int32 fallback;
};

enum { QK_SETTING_COUNT = 3 };

extern const QK_Setting kQKSettings[QK_SETTING_COUNT];

// The row of the setting kept in field, or NULL when no setting is.
const QK_Setting* qk_setting_of(int32 QK_SS::*field);

#endif
