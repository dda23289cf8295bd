// SPDX-License-Identifier: MIT
#ifndef _SLIDER_H
#define _SLIDER_H

#include <Control.h>

enum hash_mark_location {
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_LEFT = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_RIGHT = 2,
	B_HASH_MARKS_BOTH = 3,
};

enum thumb_style {
	B_BLOCK_THUMB = 0,
	B_TRIANGLE_THUMB = 1,
};

// A horizontal slider over [min, max]: the label on top, the bar, the part
// of the bar left of the thumb in the fill colour when asked, and the
// thumb. The user drags the thumb with the mouse (the message is sent when
// the button is released with a new value) or steps it with the arrow keys
// (Home and End go to the ends); while dragging, the modification message,
// if any, is sent on every change.
class BSlider : public BControl {
public:
	BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
		int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	virtual ~BSlider();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);

	// Values outside the limits are clamped to them.
	virtual void SetValue(int32 value);
	virtual int32 ValueForPoint(BPoint where) const;
	// Where the value lies between the limits, from 0 to 1.
	float Position() const;
	void SetPosition(float position);

	virtual void SetLimits(int32 minimum, int32 maximum);
	void GetLimits(int32* minimum, int32* maximum) const;

	virtual status_t SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const;

	virtual void SetHashMarks(hash_mark_location where);
	hash_mark_location HashMarks() const;
	virtual void SetHashMarkCount(int32 count);
	int32 HashMarkCount() const;
	virtual void SetKeyIncrementValue(int32 value);
	int32 KeyIncrementValue() const;
	virtual void SetLimitLabels(const char* minLabel, const char* maxLabel);
	const char* MinLimitLabel() const;
	const char* MaxLimitLabel() const;

	virtual void SetStyle(thumb_style style);
	thumb_style Style() const;
	virtual void SetBarColor(rgb_color color);
	rgb_color BarColor() const;
	virtual void UseFillColor(bool useFill, const rgb_color* color = NULL);
	bool FillColor(rgb_color* color) const;
	virtual void SetBarThickness(float thickness);
	float BarThickness() const;
	orientation Orientation() const;

	virtual BRect BarFrame() const;
	virtual BRect HashMarksFrame() const;
	virtual BRect ThumbFrame() const;

private:
	float _LabelHeight() const;
	float _ThumbX() const;

	int32 fMinValue;
	int32 fMaxValue;
	int32 fKeyIncrement;
	BMessage* fModificationMessage;
	hash_mark_location fHashMarks;
	int32 fHashMarkCount;
	std::string fMinLimitLabel;
	std::string fMaxLimitLabel;
	thumb_style fStyle;
	rgb_color fBarColor;
	rgb_color fFillColor;
	bool fUseFillColor;
	float fBarThickness;
	bool fTracking;
	int32 fValueAtMouseDown;
};

#endif
