// SPDX-License-Identifier: MIT
#include <View.h>

#include <Bitmap.h>
#include <host/Pixels.h>
#include <host/ViewTarget.h>
#include <Window.h>

#include <host/BlockCopy.h>
#include <host/WorkerPool.h>
#include "FontRenderer.h"
#include "RasterWaits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kits {

// What the kits' own code needs of a view beyond its public interface.
class ViewAccess {
public:
	static void SetTarget(BView* view, BBitmap* raster) { view->fTarget = raster; }
	static BBitmap* Target(const BView* view) { return view->fTarget; }
};

void SetViewTarget(BView* view, BBitmap* raster)
{
	ViewAccess::SetTarget(view, raster);
}

BBitmap* ViewTarget(const BView* view)
{
	return ViewAccess::Target(view);
}

}  // namespace kits

namespace {

// Where a view's drawing lands: its raster, the raster position of its
// origin, and the pixels it may touch (inclusive, in raster coordinates).
struct Placement {
	BBitmap* raster = NULL;
	float originX = 0;
	float originY = 0;
	int32 clipLeft = 0;
	int32 clipTop = 0;
	int32 clipRight = -1;
	int32 clipBottom = -1;

	bool Empty() const { return raster == NULL || clipLeft > clipRight || clipTop > clipBottom; }
};

int32 RoundPixel(float v)
{
	return static_cast<int32>(std::floor(v + 0.5f));
}

}  // namespace

// Where view draws. A wait set for its raster runs first, or with deferred
// goes there for the caller to run as it writes.
static Placement PlacementOf(const BView* view, kits::RowsWait* deferred = NULL)
{
	Placement place;
	// The origin is the sum of the frames' corners below the root view; the
	// root's own origin is the raster's top-left pixel.
	const BView* root = view;
	float ox = 0, oy = 0;
	while (root->Parent() != NULL) {
		ox += root->Frame().left;
		oy += root->Frame().top;
		root = root->Parent();
	}
	place.raster = kits::ViewTarget(root);
	if (place.raster == NULL || place.raster->Bits() == NULL)
		return Placement{};
	// Every drawing call finds its raster here, before it writes to it.
	if (kits::RowsWait wait = kits::TakeWait(place.raster)) {
		if (deferred != NULL)
			*deferred = std::move(wait);
		else
			wait(kits::kAllRows);
	}
	place.originX = ox;
	place.originY = oy;
	place.clipLeft = 0;
	place.clipTop = 0;
	place.clipRight = place.raster->Bounds().IntegerWidth();
	place.clipBottom = place.raster->Bounds().IntegerHeight();
	// Clip to each view on the way up, each in raster coordinates.
	float x = ox, y = oy;
	for (const BView* v = view; v != NULL; v = v->Parent()) {
		if (v->IsHidden())
			return Placement{};
		BRect b = v->Bounds();
		place.clipLeft = std::max(place.clipLeft, RoundPixel(x));
		place.clipTop = std::max(place.clipTop, RoundPixel(y));
		place.clipRight = std::min(place.clipRight, RoundPixel(x + b.right));
		place.clipBottom = std::min(place.clipBottom, RoundPixel(y + b.bottom));
		if (v->Parent() != NULL) {
			x -= v->Frame().left;
			y -= v->Frame().top;
		}
	}
	return place;
}

static uint8* PixelAddress(BBitmap* raster, int32 x, int32 y, size_t bpp)
{
	return static_cast<uint8*>(raster->Bits()) + static_cast<size_t>(y) * raster->BytesPerRow()
		+ static_cast<size_t>(x) * bpp;
}

static uint8 BlendChannel(uint8 under, uint8 over, uint8 alpha)
{
	return static_cast<uint8>((over * alpha + under * (255 - alpha) + 127) / 255);
}

// One source pixel onto the raster in the given mode.
static void PutPixel(uint8* dst, color_space dstSpace, rgb_color color, bool transparent,
	drawing_mode mode)
{
	switch (mode) {
		case B_OP_OVER:
			if (transparent)
				return;
			break;
		case B_OP_ALPHA:
			if (color.alpha == 0)
				return;
			if (color.alpha != 255) {
				rgb_color under = kits::UnpackPixel(dst, dstSpace);
				color = {BlendChannel(under.red, color.red, color.alpha),
					BlendChannel(under.green, color.green, color.alpha),
					BlendChannel(under.blue, color.blue, color.alpha), 255};
			}
			break;
		default:
			break;
	}
	kits::PackPixel(color, dstSpace, dst);
}

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fParent(NULL),
	  fWindow(NULL),
	  fTarget(NULL),
	  fViewColor{255, 255, 255, 255},
	  fHighColor{0, 0, 0, 255},
	  fLowColor{255, 255, 255, 255},
	  fDrawingMode(B_OP_COPY),
	  fPen(0, 0),
	  fFont(be_plain_font),
	  fHidden(false),
	  fFocus(false)
{
}

BView::~BView()
{
	if (fParent != NULL)
		fParent->RemoveChild(this);
	// Children belong to their parent and go with it.
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		fChildren.pop_back();
		child->fParent = NULL;
		delete child;
	}
}

void BView::AttachedToWindow() {}
void BView::DetachedFromWindow() {}
void BView::Draw(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::MouseUp(BPoint) {}
void BView::KeyDown(const char*, int32) {}

void BView::MakeFocus(bool focus)
{
	// One focus per window: taking it takes it from the view that had it.
	if (fWindow != NULL) {
		BView* old = fWindow->fFocus;
		if (focus) {
			if (old != NULL && old != this) {
				old->fFocus = false;
				old->Invalidate();
			}
			fWindow->fFocus = this;
		} else if (old == this)
			fWindow->fFocus = NULL;
	}
	if (fFocus != focus) {
		fFocus = focus;
		Invalidate();
	}
}

bool BView::IsFocus() const
{
	return fFocus;
}

void BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BView::AddChild(BView* child, BView* before)
{
	if (child == NULL || child->fParent != NULL || child == this)
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(at, child);
	child->fParent = this;
	if (fWindow != NULL)
		child->_Attach(fWindow);
}

bool BView::RemoveChild(BView* child)
{
	auto at = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == NULL || at == fChildren.end())
		return false;
	if (child->fWindow != NULL)
		child->_Detach();
	fChildren.erase(at);
	child->fParent = NULL;
	return true;
}

void BView::_Attach(BWindow* window)
{
	// Parents hear of it before their children, as the platform does.
	fWindow = window;
	window->AddHandler(this);
	AttachedToWindow();
	for (size_t i = 0; i < fChildren.size(); i++)
		fChildren[i]->_Attach(window);
}

void BView::_Detach()
{
	for (BView* child : fChildren)
		child->_Detach();
	DetachedFromWindow();
	if (fWindow->fFocus == this)
		fWindow->fFocus = NULL;
	if (fWindow->fMouseView == this)
		fWindow->fMouseView = NULL;
	if (fWindow->fLastMouseOver == this)
		fWindow->fLastMouseOver = NULL;
	fFocus = false;
	fWindow->RemoveHandler(this);
	fWindow->fNeedsUpdate = true;
	fWindow = NULL;
}

BView* BView::Parent() const
{
	return fParent;
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || static_cast<size_t>(index) >= fChildren.size())
		return NULL;
	return fChildren[index];
}

int32 BView::CountChildren() const
{
	return static_cast<int32>(fChildren.size());
}

BView* BView::FindView(const char* name) const
{
	if (name == NULL)
		return NULL;
	for (BView* child : fChildren) {
		if (std::strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return NULL;
}

BWindow* BView::Window() const
{
	return fWindow;
}

void BView::Hide()
{
	fHidden = true;
	Invalidate();
}

void BView::Show()
{
	fHidden = false;
	Invalidate();
}

bool BView::IsHidden() const
{
	return fHidden;
}

BRect BView::Bounds() const
{
	return fFrame.OffsetToCopy(0, 0);
}

BRect BView::Frame() const
{
	return fFrame;
}

void BView::MoveTo(float x, float y)
{
	fFrame.OffsetTo(x, y);
}

void BView::ResizeTo(float width, float height)
{
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
}

uint32 BView::ResizingMode() const
{
	return fResizingMode;
}

uint32 BView::Flags() const
{
	return fFlags;
}

BPoint BView::ConvertToParent(BPoint p) const
{
	return p + fFrame.LeftTop();
}

BPoint BView::ConvertFromParent(BPoint p) const
{
	return p - fFrame.LeftTop();
}

BPoint BView::ConvertToWindow(BPoint p) const
{
	// The root's frame places it in no one.
	for (const BView* v = this; v->fParent != NULL; v = v->fParent)
		p = v->ConvertToParent(p);
	return p;
}

BPoint BView::ConvertFromWindow(BPoint p) const
{
	return p - ConvertToWindow(BPoint(0, 0));
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font != NULL)
		fFont.SetTo(*font, mask);
}

void BView::GetFont(BFont* font) const
{
	if (font != NULL)
		*font = fFont;
}

void BView::SetFontSize(float size)
{
	fFont.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	fFont.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return fFont.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
	return fFont.StringWidth(string, length);
}

void BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
}

void BView::SetViewColor(uchar r, uchar g, uchar b, uchar a)
{
	SetViewColor(rgb_color{r, g, b, a});
}

rgb_color BView::ViewColor() const
{
	return fViewColor;
}

void BView::SetHighColor(rgb_color color)
{
	fHighColor = color;
}

void BView::SetHighColor(uchar r, uchar g, uchar b, uchar a)
{
	SetHighColor(rgb_color{r, g, b, a});
}

rgb_color BView::HighColor() const
{
	return fHighColor;
}

void BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
}

void BView::SetLowColor(uchar r, uchar g, uchar b, uchar a)
{
	SetLowColor(rgb_color{r, g, b, a});
}

rgb_color BView::LowColor() const
{
	return fLowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fDrawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return fDrawingMode;
}

void BView::MovePenTo(BPoint pt)
{
	fPen = pt;
}

void BView::MovePenTo(float x, float y)
{
	fPen.Set(x, y);
}

BPoint BView::PenLocation() const
{
	return fPen;
}

void BView::FillRect(BRect rect, pattern p)
{
	Placement place = PlacementOf(this);
	if (place.Empty() || !rect.IsValid())
		return;
	int32 left = std::max(place.clipLeft, RoundPixel(rect.left + place.originX));
	int32 top = std::max(place.clipTop, RoundPixel(rect.top + place.originY));
	int32 right = std::min(place.clipRight, RoundPixel(rect.right + place.originX));
	int32 bottom = std::min(place.clipBottom, RoundPixel(rect.bottom + place.originY));
	color_space space = place.raster->ColorSpace();
	size_t bpp = bytes_per_pixel_of(space);
	for (int32 y = top; y <= bottom; y++) {
		uint8* dst = PixelAddress(place.raster, left, y, bpp);
		for (int32 x = left; x <= right; x++, dst += bpp) {
			// Pattern bit set: high colour; clear: low colour.
			bool high = (p.data[y & 7] >> (7 - (x & 7))) & 1;
			rgb_color color = high ? fHighColor : fLowColor;
			bool transparent = color == B_TRANSPARENT_COLOR;
			PutPixel(dst, space, color, transparent, fDrawingMode);
		}
	}
}

void BView::StrokeRect(BRect rect, pattern p)
{
	FillRect(BRect(rect.left, rect.top, rect.right, rect.top), p);
	FillRect(BRect(rect.left, rect.bottom, rect.right, rect.bottom), p);
	FillRect(BRect(rect.left, rect.top, rect.left, rect.bottom), p);
	FillRect(BRect(rect.right, rect.top, rect.right, rect.bottom), p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
	float dx = end.x - start.x, dy = end.y - start.y;
	int32 steps = static_cast<int32>(std::max(std::fabs(dx), std::fabs(dy)));
	for (int32 i = 0; i <= steps; i++) {
		float t = steps == 0 ? 0 : static_cast<float>(i) / steps;
		float x = start.x + dx * t, y = start.y + dy * t;
		FillRect(BRect(x, y, x, y), p);
	}
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern p)
{
	float top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
	BPoint corners[3] = {a, b, c};
	for (int32 y = RoundPixel(top); y <= RoundPixel(bottom); y++) {
		// The span of the triangle on this pixel row's centre line.
		float left = 1e30f, right = -1e30f;
		for (int i = 0; i < 3; i++) {
			BPoint p0 = corners[i], p1 = corners[(i + 1) % 3];
			if (p0.y == p1.y) {
				if (std::fabs(p0.y - y) <= 0.5f) {
					left = std::min({left, p0.x, p1.x});
					right = std::max({right, p0.x, p1.x});
				}
				continue;
			}
			float t = (y - p0.y) / (p1.y - p0.y);
			if (t < 0 || t > 1)
				continue;
			float x = p0.x + (p1.x - p0.x) * t;
			left = std::min(left, x);
			right = std::max(right, x);
		}
		if (left <= right)
			FillRect(BRect(left, y, right, y), p);
	}
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPen);
}

// A copy that waits for its rows goes in parts of about this size for each
// thread it takes: each part wakes the workers again.
static const size_t kWaitedPart = size_t(2) << 20;

// Copies rows whole raster rows of stride bytes each, the first at raster
// row top. With a wait for the raster, it goes part by part from the top,
// each part once the rows up to its end are free: a server still reading
// the frame before from the top is followed rather than waited for.
static void CopyWholeRows(uint8* dst, const uint8* src, size_t rows, size_t stride, int32 top,
	const kits::RowsWait& wait)
{
	const size_t bytes = rows * stride;
	const kits::BlockCopy copy(bytes);
	const int threads = kits::ThreadsFor(2 * bytes);
	const size_t parts = wait ? std::clamp<size_t>(bytes / (kWaitedPart * threads), 1, std::min<size_t>(rows, 16)) : 1;
	for (size_t part = 0; part < parts; part++) {
		const size_t first = rows * part / parts, end = rows * (part + 1) / parts;
		if (wait)
			wait(top + static_cast<int32>(end));
		kits::ForEachBandOn(threads, end - first, [&](size_t a, size_t b) {
			copy.Copy(dst + (first + a) * stride, src + (first + a) * stride, (b - a) * stride);
			copy.Finish();
		});
	}
}

// Whether rows rows of rowBytes each, stride bytes apart, share memory.
static bool Overlapping(const uint8* a, size_t aStride, const uint8* b, size_t bStride, size_t rows,
	size_t rowBytes)
{
	const uintptr_t aFirst = reinterpret_cast<uintptr_t>(a), bFirst = reinterpret_cast<uintptr_t>(b);
	const uintptr_t aEnd = aFirst + (rows - 1) * aStride + rowBytes;
	const uintptr_t bEnd = bFirst + (rows - 1) * bStride + rowBytes;
	return aFirst < bEnd && bFirst < aEnd;
}

// A bitmap drawn onto the pixels it lies over, elsewhere than where it lies:
// rows moved in the order that reads each before it is written over.
static void MoveRows(uint8* dst, size_t dstStride, const uint8* src, size_t srcStride, size_t rows,
	size_t rowBytes)
{
	if (dst <= src) {
		for (size_t y = 0; y < rows; y++)
			std::memmove(dst + y * dstStride, src + y * srcStride, rowBytes);
	} else {
		for (size_t y = rows; y-- > 0;)
			std::memmove(dst + y * dstStride, src + y * srcStride, rowBytes);
	}
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	kits::RowsWait wait;
	Placement place = PlacementOf(this, &wait);
	// Drawing that does not follow the wait part by part waits for every row
	// first, as all other drawing does.
	auto waitForAll = [&wait]() {
		if (wait)
			wait(kits::kAllRows);
		wait = nullptr;
	};
	if (bitmap == NULL || bitmap->Bits() == NULL || place.Empty()) {
		waitForAll();
		return;
	}
	int32 x0 = RoundPixel(where.x + place.originX);
	int32 y0 = RoundPixel(where.y + place.originY);
	int32 width = bitmap->Bounds().IntegerWidth() + 1;
	int32 height = bitmap->Bounds().IntegerHeight() + 1;
	int32 left = std::max(place.clipLeft, x0), right = std::min(place.clipRight, x0 + width - 1);
	int32 top = std::max(place.clipTop, y0), bottom = std::min(place.clipBottom, y0 + height - 1);
	if (left > right || top > bottom) {
		waitForAll();
		return;
	}

	BBitmap* raster = place.raster;
	color_space from = bitmap->ColorSpace(), to = raster->ColorSpace();
	size_t srcBpp = bytes_per_pixel_of(from), dstBpp = bytes_per_pixel_of(to);
	const uint8* srcBits = static_cast<const uint8*>(bitmap->Bits());
	size_t srcStride = bitmap->BytesPerRow(), dstStride = raster->BytesPerRow();
	bool plainCopy = from == to
		&& (fDrawingMode == B_OP_COPY || (fDrawingMode == B_OP_OVER && from != B_CMAP8
			&& from != B_RGB32 && from != B_RGBA32));

	uint8* const dstTop = PixelAddress(raster, left, top, dstBpp);
	const uint8* const srcTop = srcBits + (top - y0) * srcStride + (left - x0) * srcBpp;
	const size_t rows = static_cast<size_t>(bottom - top + 1);
	const size_t rowBytes = static_cast<size_t>(right - left + 1) * dstBpp;
	if (plainCopy && srcTop == dstTop && srcStride == dstStride) {
		// A bitmap over the raster's own pixels (a saver's frame the view
		// shows as it is), drawn where it lies: they are there already.
		waitForAll();
		return;
	}
	if (plainCopy && Overlapping(srcTop, srcStride, dstTop, dstStride, rows, rowBytes)) {
		waitForAll();
		MoveRows(dstTop, dstStride, srcTop, srcStride, rows, rowBytes);
		return;
	}
	if (plainCopy && left == 0 && right == width - 1 && x0 == 0 && srcStride == dstStride
		&& right == raster->Bounds().IntegerWidth()) {
		// The bitmap covers whole raster rows: block copies.
		CopyWholeRows(dstTop, srcTop, rows, dstStride, top, wait);
		waitForAll();
		return;
	}
	waitForAll();
	const kits::BlockCopy copy(plainCopy ? rowBytes * rows : 0);
	const drawing_mode mode = fDrawingMode;
	const size_t touched = rows * (static_cast<size_t>(right - left + 1) * srcBpp + rowBytes);
	// Rows apart from one another: a pixel's result depends on it and on
	// what lies under it only.
	kits::ForEachBand(rows, touched, [&](size_t first, size_t end) {
		for (size_t y = first; y < end; y++) {
			const uint8* src = srcTop + y * srcStride;
			uint8* dst = dstTop + y * dstStride;
			if (plainCopy) {
				copy.Copy(dst, src, rowBytes);
				continue;
			}
			for (int32 x = left; x <= right; x++, src += srcBpp, dst += dstBpp)
				PutPixel(dst, to, kits::UnpackPixel(src, from), kits::IsTransparent(src, from), mode);
		}
		copy.Finish();
	});
}

void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPen);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
	DrawBitmap(bitmap, where);
}

void BView::DrawString(const char* string)
{
	DrawString(string, -1, fPen);
}

void BView::DrawString(const char* string, BPoint where)
{
	DrawString(string, -1, where);
}

void BView::DrawString(const char* string, int32 length, BPoint where)
{
	if (string == NULL)
		return;
	fPen.Set(where.x + fFont.StringWidth(string, length), where.y);
	Placement place = PlacementOf(this);
	if (place.Empty())
		return;
	BBitmap* raster = place.raster;
	color_space space = raster->ColorSpace();
	size_t bpp = bytes_per_pixel_of(space);
	const rgb_color color = fHighColor;
	font_family family;
	font_style style;
	fFont.GetFamilyAndStyle(&family, &style);
	// Each glyph pixel's coverage is its opacity, on top of the colour's own.
	kits::fonts::Render(family, style, fFont.Size(), string, length,
		RoundPixel(where.x + place.originX), RoundPixel(where.y + place.originY),
		[&](int32 x, int32 y, uint8 coverage) {
			if (x < place.clipLeft || x > place.clipRight || y < place.clipTop
				|| y > place.clipBottom)
				return;
			uint8 alpha = static_cast<uint8>((coverage * color.alpha + 127) / 255);
			rgb_color over = {color.red, color.green, color.blue, alpha};
			PutPixel(PixelAddress(raster, x, y, bpp), space, over, false, B_OP_ALPHA);
		});
}

void BView::Invalidate()
{
	if (fWindow != NULL)
		fWindow->fNeedsUpdate = true;
}

// Drawing is carried out as it is asked for, so nothing is ever pending.
void BView::Sync() const {}

void BView::Flush() const {}
