// SPDX-License-Identifier: MIT
#include <Rect.h>

#include <algorithm>

// Does arithmetic on rectangles whose edges are part of them, so touching edges intersect and a
// width of 9 covers ten columns. InsetBy, OffsetBy and OffsetTo change the object in place; the
// Self forms call them and return the object for chaining, and the Copy forms apply them to a
// copy.
int32 BRect::IntegerWidth() const
{
	return static_cast<int32>(right - left);
}

int32 BRect::IntegerHeight() const
{
	return static_cast<int32>(bottom - top);
}

void BRect::InsetBy(float dx, float dy)
{
	// Both sides move, so insetting 0-9 by 2 leaves 2-7, while 5 gives left 5 and right 4, an
	// inverted rectangle.
	left += dx;
	top += dy;
	right -= dx;
	bottom -= dy;
}

BRect& BRect::InsetBySelf(float dx, float dy)
{
	InsetBy(dx, dy);
	return *this;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	copy.InsetBy(dx, dy);
	return copy;
}

void BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
}

BRect& BRect::OffsetBySelf(float dx, float dy)
{
	OffsetBy(dx, dy);
	return *this;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy = *this;
	copy.OffsetBy(dx, dy);
	return copy;
}

void BRect::OffsetTo(float x, float y)
{
	OffsetBy(x - left, y - top);
}

BRect& BRect::OffsetToSelf(float x, float y)
{
	OffsetTo(x, y);
	return *this;
}

BRect BRect::OffsetToCopy(float x, float y) const
{
	BRect copy = *this;
	copy.OffsetTo(x, y);
	return copy;
}

bool BRect::Contains(BPoint p) const
{
	return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Intersects(BRect r) const
{
	return IsValid() && r.IsValid() && left <= r.right && r.left <= right && top <= r.bottom
		&& r.top <= bottom;
}

// Rectangles that do not meet give an inverted result: 0-9 and 20-29 yield left 20 and right 9, so
// callers have to test validity.
BRect BRect::operator&(BRect r) const
{
	return BRect(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
		std::min(bottom, r.bottom));
}

BRect BRect::operator|(BRect r) const
{
	return BRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
		std::max(bottom, r.bottom));
}

bool BRect::operator==(BRect r) const
{
	return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}
