// SPDX-License-Identifier: MIT
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

// Both edges are inclusive: a rectangle from 0 to 9 is 10 pixels wide.
class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// An invalid rectangle, as the platform's default.
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	// Edges are stored as given and not sorted, here and in Set, so swapped edges give a rectangle
	// that fails IsValid.
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b) { left = l; top = t; right = r; bottom = b; }

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	// The distance between the edges, one less than the pixels covered: from 0 to 9 this is 9,
	// though 10 columns are covered. The default rectangle gives -1.
	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	// Equal edges pass, since a rectangle from 5 to 5 still covers one pixel; the default fails
	// because its right edge, -1, lies left of 0.
	bool IsValid() const { return left <= right && top <= bottom; }

	void InsetBy(float dx, float dy);
	BRect& InsetBySelf(float dx, float dy);
	BRect InsetByCopy(float dx, float dy) const;
	void OffsetBy(float dx, float dy);
	BRect& OffsetBySelf(float dx, float dy);
	BRect OffsetByCopy(float dx, float dy) const;
	void OffsetTo(float x, float y);
	BRect& OffsetToSelf(float x, float y);
	BRect OffsetToCopy(float x, float y) const;

	bool Contains(BPoint p) const;
	bool Intersects(BRect r) const;
	BRect operator&(BRect r) const;
	BRect operator|(BRect r) const;
	bool operator==(BRect r) const;
	bool operator!=(BRect r) const { return !(*this == r); }
};

#endif
