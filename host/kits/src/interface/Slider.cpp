// SPDX-License-Identifier: MIT
#include <Slider.h>

#include "ControlColors.h"

#include <AppDefs.h>
#include <Message.h>

#include <algorithm>
#include <cmath>

namespace {

// Draws and operates a horizontal slider. BarFrame() derives the bar from the bounds, font, thumb
// style and thickness, and the thumb, hash marks, drawing and pointer-to-value mapping all work
// from it, so a change there moves them together. Values reach the base class through Clamp(),
// which holds them to the limits. A drag runs from MouseDown() through MouseMoved(), which sends
// the modification message at each change of value, to MouseUp(), which sends the control's own
// message if the value ended up different. A key press that changes the value sends that message
// at once.
const float kTriangleHalf = 6;
const float kBlockHalf = 5;
const float kLabelGap = 3;

// Takes 64 bits so that a sum just past the int32 range is bounded, not wrapped. An inverted range
// gives the minimum, because std::clamp is undefined when its upper bound is below the lower.
int32 Clamp(int64 value, int32 minimum, int32 maximum)
{
	if (maximum < minimum)
		return minimum;
	return static_cast<int32>(std::clamp<int64>(value, minimum, maximum));
}

}  // namespace

BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
	int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fMinValue(minValue),
	  fMaxValue(maxValue),
	  fKeyIncrement(1),
	  fModificationMessage(NULL),
	  fHashMarks(B_HASH_MARKS_NONE),
	  fHashMarkCount(0),
	  fStyle(thumbType),
	  fBarColor(kits::colors::kSliderBar),
	  fFillColor(kits::colors::kSliderBar),
	  fUseFillColor(false),
	  fBarThickness(6),
	  fTracking(false),
	  fValueAtMouseDown(0)
{
	BControl::SetValue(Clamp(0, fMinValue, fMaxValue));
}

BSlider::~BSlider()
{
	delete fModificationMessage;
}

float BSlider::_LabelHeight() const
{
	if (Label() == NULL && fMinLimitLabel.empty() && fMaxLimitLabel.empty())
		return 0;
	font_height height;
	GetFontHeight(&height);
	return std::ceil(height.ascent + height.descent);
}

BRect BSlider::BarFrame() const
{
	BRect bounds = Bounds();
	// Insetting by half a thumb and one pixel keeps the thumb inside the view at both ends. With a
	// block thumb and bounds 0 to 200 the bar runs from 6 to 194, and the thumb at the minimum
	// covers 1 to 11.
	float half = fStyle == B_TRIANGLE_THUMB ? kTriangleHalf : kBlockHalf;
	float top = _LabelHeight() + kLabelGap;
	// The block thumb rises 3 pixels above the bar and needs that room below the label.
	if (fStyle == B_BLOCK_THUMB)
		top += 3;
	return BRect(bounds.left + half + 1, top, bounds.right - half - 1,
		top + std::max(1.0f, fBarThickness) - 1);
}

BRect BSlider::HashMarksFrame() const
{
	BRect bar = BarFrame();
	return BRect(bar.left, bar.top - 6, bar.right, bar.bottom + 6);
}

float BSlider::_ThumbX() const
{
	BRect bar = BarFrame();
	return bar.left + std::round(Position() * (bar.right - bar.left));
}

BRect BSlider::ThumbFrame() const
{
	BRect bar = BarFrame();
	float x = _ThumbX();
	if (fStyle == B_TRIANGLE_THUMB)
		return BRect(x - kTriangleHalf, bar.bottom - 1, x + kTriangleHalf, bar.bottom + kTriangleHalf);
	return BRect(x - kBlockHalf, bar.top - 3, x + kBlockHalf, bar.bottom + 3);
}

float BSlider::Position() const
{
	// An empty or inverted range has no length to divide by.
	if (fMaxValue <= fMinValue)
		return 0;
	// Subtracting as doubles keeps a range as wide as all of int32 from overflowing.
	return static_cast<float>(static_cast<double>(Value()) - fMinValue)
		/ static_cast<float>(static_cast<double>(fMaxValue) - fMinValue);
}

void BSlider::SetPosition(float position)
{
	// The position is pulled into 0 to 1 first. On limits 0 to 10, 0.25 gives 2.5, which llround
	// makes 3.
	double value = fMinValue + std::clamp(position, 0.0f, 1.0f) * (static_cast<double>(fMaxValue) - fMinValue);
	SetValue(Clamp(std::llround(value), fMinValue, fMaxValue));
}

// The inverse of _ThumbX(), using only the x coordinate. On a bar from 6 to 194 with limits 0 to
// 10, x = 100 is 94 / 188 = 0.5 and gives 5; points beyond the ends give the limits.
int32 BSlider::ValueForPoint(BPoint where) const
{
	BRect bar = BarFrame();
	if (bar.right <= bar.left)
		return fMinValue;
	double position = std::clamp((where.x - bar.left) / (bar.right - bar.left), 0.0f, 1.0f);
	double value = fMinValue + position * (static_cast<double>(fMaxValue) - fMinValue);
	return Clamp(static_cast<int64>(std::floor(value + 0.5)), fMinValue, fMaxValue);
}

void BSlider::SetValue(int32 value)
{
	BControl::SetValue(Clamp(value, fMinValue, fMaxValue));
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
	fMinValue = minimum;
	// A maximum below the minimum is raised to it, so the range may be empty but not inverted.
	fMaxValue = std::max(minimum, maximum);
	// Setting the value again pulls it into the new limits: 80 becomes 50 under 0 to 50.
	SetValue(Value());
	Invalidate();
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	if (minimum != NULL)
		*minimum = fMinValue;
	if (maximum != NULL)
		*maximum = fMaxValue;
}

status_t BSlider::SetModificationMessage(BMessage* message)
{
	// The slider owns the message; handing in the current one again must not free it. NULL removes
	// it.
	if (message != fModificationMessage) {
		delete fModificationMessage;
		fModificationMessage = message;
	}
	return B_OK;
}

BMessage* BSlider::ModificationMessage() const
{
	return fModificationMessage;
}

void BSlider::SetHashMarks(hash_mark_location where)
{
	fHashMarks = where;
	Invalidate();
}

hash_mark_location BSlider::HashMarks() const
{
	return fHashMarks;
}

void BSlider::SetHashMarkCount(int32 count)
{
	fHashMarkCount = std::max<int32>(0, count);
	Invalidate();
}

int32 BSlider::HashMarkCount() const
{
	return fHashMarkCount;
}

void BSlider::SetKeyIncrementValue(int32 value)
{
	fKeyIncrement = std::max<int32>(1, value);
}

int32 BSlider::KeyIncrementValue() const
{
	return fKeyIncrement;
}

void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
	fMinLimitLabel = minLabel != NULL ? minLabel : "";
	fMaxLimitLabel = maxLabel != NULL ? maxLabel : "";
	Invalidate();
}

const char* BSlider::MinLimitLabel() const
{
	return fMinLimitLabel.empty() ? NULL : fMinLimitLabel.c_str();
}

const char* BSlider::MaxLimitLabel() const
{
	return fMaxLimitLabel.empty() ? NULL : fMaxLimitLabel.c_str();
}

void BSlider::SetStyle(thumb_style style)
{
	fStyle = style;
	Invalidate();
}

thumb_style BSlider::Style() const
{
	return fStyle;
}

void BSlider::SetBarColor(rgb_color color)
{
	fBarColor = color;
	Invalidate();
}

rgb_color BSlider::BarColor() const
{
	return fBarColor;
}

void BSlider::UseFillColor(bool useFill, const rgb_color* color)
{
	fUseFillColor = useFill;
	if (color != NULL)
		fFillColor = *color;
	Invalidate();
}

bool BSlider::FillColor(rgb_color* color) const
{
	// *color is left untouched while filling is off.
	if (color != NULL && fUseFillColor)
		*color = fFillColor;
	return fUseFillColor;
}

void BSlider::SetBarThickness(float thickness)
{
	fBarThickness = std::max(1.0f, std::round(thickness));
	Invalidate();
}

float BSlider::BarThickness() const
{
	return fBarThickness;
}

orientation BSlider::Orientation() const
{
	return B_HORIZONTAL;
}

void BSlider::Draw(BRect)
{
	BRect bounds = Bounds();
	BRect bar = BarFrame();
	font_height height;
	GetFontHeight(&height);
	float baseline = std::ceil(height.ascent);
	rgb_color text = IsEnabled() ? kits::colors::kText : kits::colors::kDisabledText;

	if (const char* label = Label()) {
		SetHighColor(text);
		DrawString(label, BPoint(bar.left - 1, baseline));
		if (IsFocus()) {
			// The keyboard focus: a line under the label.
			SetHighColor(kits::colors::kKeyboardFocus);
			StrokeLine(BPoint(bar.left - 1, baseline + 2),
				BPoint(bar.left - 1 + StringWidth(label), baseline + 2));
		}
	}

	// The bar, sunk into the panel, filled up to the thumb when asked.
	SetHighColor(fBarColor);
	FillRect(bar);
	float thumbX = _ThumbX();
	if (fUseFillColor) {
		SetHighColor(fFillColor);
		FillRect(BRect(bar.left, bar.top, thumbX, bar.bottom));
	}
	SetHighColor(kits::colors::kSliderShadow);
	StrokeLine(BPoint(bar.left - 1, bar.top - 1), BPoint(bar.right, bar.top - 1));
	StrokeLine(BPoint(bar.left - 1, bar.top - 1), BPoint(bar.left - 1, bar.bottom));
	SetHighColor(kits::colors::kLitEdge);
	StrokeLine(BPoint(bar.left - 1, bar.bottom + 1), BPoint(bar.right + 1, bar.bottom + 1));
	StrokeLine(BPoint(bar.right + 1, bar.top - 1), BPoint(bar.right + 1, bar.bottom + 1));

	// Two marks at least, since the spacing divides by the count less one. Five marks on a bar
	// from 6 to 194 stand 47 pixels apart: 6, 53, 100, 147 and 194.
	if (fHashMarks != B_HASH_MARKS_NONE && fHashMarkCount >= 2) {
		SetHighColor(kits::colors::kSliderShadow);
		for (int32 i = 0; i < fHashMarkCount; i++) {
			float x = std::round(bar.left + (bar.right - bar.left) * i / (fHashMarkCount - 1));
			if (fHashMarks & B_HASH_MARKS_TOP)
				StrokeLine(BPoint(x, bar.top - 6), BPoint(x, bar.top - 3));
			if (fHashMarks & B_HASH_MARKS_BOTTOM)
				StrokeLine(BPoint(x, bar.bottom + 3), BPoint(x, bar.bottom + 6));
		}
	}

	if (!fMinLimitLabel.empty() || !fMaxLimitLabel.empty()) {
		float limitBaseline = bounds.bottom - std::ceil(height.descent);
		SetHighColor(text);
		if (!fMinLimitLabel.empty())
			DrawString(fMinLimitLabel.c_str(), BPoint(bar.left - 1, limitBaseline));
		if (!fMaxLimitLabel.empty()) {
			float width = StringWidth(fMaxLimitLabel.c_str());
			DrawString(fMaxLimitLabel.c_str(), BPoint(bar.right + 1 - width, limitBaseline));
		}
	}

	BRect thumb = ThumbFrame();
	if (fStyle == B_TRIANGLE_THUMB) {
		BPoint tip(thumbX, thumb.top), left(thumb.left, thumb.bottom), right(thumb.right, thumb.bottom);
		SetHighColor(kits::colors::kSliderThumb);
		FillTriangle(tip, left, right);
		SetHighColor(kits::colors::kLitEdge);
		StrokeLine(BPoint(tip.x, tip.y + 1), BPoint(left.x + 1, left.y - 1));
		SetHighColor(kits::colors::kSliderDark);
		StrokeLine(tip, left);
		StrokeLine(tip, right);
		StrokeLine(left, right);
	} else {
		SetHighColor(kits::colors::kSliderThumb);
		FillRect(thumb);
		SetHighColor(kits::colors::kLitEdge);
		StrokeLine(BPoint(thumb.left + 1, thumb.top + 1), BPoint(thumb.right - 1, thumb.top + 1));
		StrokeLine(BPoint(thumb.left + 1, thumb.top + 1), BPoint(thumb.left + 1, thumb.bottom - 1));
		SetHighColor(kits::colors::kSliderDark);
		StrokeRect(thumb);
		StrokeLine(BPoint(thumbX, thumb.top + 3), BPoint(thumbX, thumb.bottom - 3));
	}
}

void BSlider::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	MakeFocus(true);
	fTracking = true;
	// Noted before the first move below, which may already change the value, so that a plain click
	// counts as a change in MouseUp().
	fValueAtMouseDown = Value();
	MouseMoved(where, B_INSIDE_VIEW, NULL);
}

void BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fTracking)
		return;
	int32 value = ValueForPoint(where);
	if (value != Value()) {
		SetValue(value);
		if (fModificationMessage != NULL)
			Invoke(fModificationMessage);
	}
}

void BSlider::MouseUp(BPoint where)
{
	if (!fTracking)
		return;
	// The final point must be taken while fTracking is still set, or MouseMoved() would ignore it.
	MouseMoved(where, B_INSIDE_VIEW, NULL);
	fTracking = false;
	// A drag that returns to its starting value sends no final message, even if modification
	// messages went out on the way.
	if (Value() != fValueAtMouseDown)
		Invoke();
}

void BSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == NULL || numBytes < 1) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	int64 value = Value();
	switch (bytes[0]) {
		case B_LEFT_ARROW:
		case B_DOWN_ARROW:
			value -= fKeyIncrement;
			break;
		case B_RIGHT_ARROW:
		case B_UP_ARROW:
			value += fKeyIncrement;
			break;
		case B_HOME:
			value = fMinValue;
			break;
		case B_END:
			value = fMaxValue;
			break;
		default:
			BControl::KeyDown(bytes, numBytes);
			return;
	}
	// Checked after the switch, so a disabled slider still passes keys it does not handle to the
	// base class but swallows its own.
	if (!IsEnabled())
		return;
	int32 clamped = Clamp(value, fMinValue, fMaxValue);
	// At a limit the key changes nothing and sends nothing. From 95 with a step of 10 and a
	// maximum of 100 the value goes to 100.
	if (clamped != Value()) {
		SetValue(clamped);
		Invoke();
	}
}
