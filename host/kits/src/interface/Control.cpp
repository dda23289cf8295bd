// SPDX-License-Identifier: MIT
#include <Control.h>

#include <Message.h>
#include <Window.h>

#include <chrono>

// Holds the label, value and enabled state of a control and sends its message. Setting the value
// or the enabled state redraws only on a real change, while Invoke hands BInvoker a stamped copy
// of the message. Attaching to a window takes over the parent's colours and supplies a default
// target.
BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, NULL, NULL),
	  fLabel(label != NULL ? label : ""),
	  fValue(0),
	  fEnabled(true)
{
}

BControl::~BControl() {}

void BControl::AttachedToWindow()
{
	if (Parent() != NULL) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	// A target set before attachment is kept; only a control without one reports to its window.
	if (Target() == NULL)
		SetTarget(Window());
}

void BControl::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	Invalidate();
}

const char* BControl::Label() const
{
	return fLabel.empty() ? NULL : fLabel.c_str();
}

void BControl::SetValue(int32 value)
{
	if (value != fValue) {
		fValue = value;
		Invalidate();
	}
}

int32 BControl::Value() const
{
	return fValue;
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled != fEnabled) {
		fEnabled = enabled;
		Invalidate();
	}
}

bool BControl::IsEnabled() const
{
	return fEnabled;
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* base = message != NULL ? message : Message();
	if (base == NULL)
		return B_BAD_VALUE;
	// The extra fields go on a copy, so repeated calls do not pile them up in the stored message.
	BMessage copy(*base);
	auto now = std::chrono::steady_clock::now().time_since_epoch();
	copy.AddInt64("when", std::chrono::duration_cast<std::chrono::microseconds>(now).count());
	copy.AddPointer("source", this);
	return BInvoker::Invoke(&copy);
}
