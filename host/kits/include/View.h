// SPDX-License-Identifier: MIT
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

#include <vector>

class BBitmap;
class BWindow;

namespace kits { class ViewAccess; }

// A view draws into the raster of its window, or into the offscreen raster
// the host gave it. Coordinates are the view's own; a fractional position is
// rounded to the nearest pixel (halves go right and down), and drawing is
// clipped to the view and to every ancestor.
class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void MouseUp(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void MessageReceived(BMessage* message);

	// Hierarchy.
	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	BView* Parent() const;
	BView* ChildAt(int32 index) const;
	int32 CountChildren() const;
	BView* FindView(const char* name) const;
	BWindow* Window() const;
	bool IsFocus() const;
	void Hide();
	void Show();
	bool IsHidden() const;

	// Geometry.
	BRect Bounds() const;
	BRect Frame() const;
	void MoveTo(float x, float y);
	void ResizeTo(float width, float height);
	uint32 ResizingMode() const;
	uint32 Flags() const;
	BPoint ConvertToParent(BPoint p) const;
	BPoint ConvertFromParent(BPoint p) const;
	// To and from the coordinates of the root of the hierarchy (the window).
	BPoint ConvertToWindow(BPoint p) const;
	BPoint ConvertFromWindow(BPoint p) const;

	// State.
	void SetViewColor(rgb_color color);
	void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color LowColor() const;
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void MovePenTo(BPoint pt);
	void MovePenTo(float x, float y);
	BPoint PenLocation() const;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	// Drawing.
	void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmapAsync(const BBitmap* bitmap);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
	// Anti-aliased text in the high colour, the pen on the baseline; the pen
	// moves to the end of the string.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length, BPoint where);
	// Asks the window to draw again.
	void Invalidate();
	void Sync() const;
	void Flush() const;

private:
	friend class kits::ViewAccess;
	friend class BWindow;

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	void _Attach(BWindow* window);
	void _Detach();

	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	std::vector<BView*> fChildren;
	BWindow* fWindow;
	BBitmap* fTarget;
	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	drawing_mode fDrawingMode;
	BPoint fPen;
	BFont fFont;
	bool fHidden;
	bool fFocus;
};

#endif
