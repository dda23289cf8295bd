// SPDX-License-Identifier: MIT
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

#include <string>

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

// A view with a label and a value that invokes its message when the user
// changes it. Attached to a window without a target, it targets the window.
class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	virtual void AttachedToWindow();

	virtual void SetLabel(const char* label);
	const char* Label() const;
	virtual void SetValue(int32 value);
	int32 Value() const;
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	// Adds "when" (int64, microseconds) and "source" (pointer) to the copy.
	virtual status_t Invoke(BMessage* message = NULL);

private:
	std::string fLabel;
	int32 fValue;
	bool fEnabled;
};

#endif
