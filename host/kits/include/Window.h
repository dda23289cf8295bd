// SPDX-License-Identifier: MIT
#ifndef _WINDOW_H
#define _WINDOW_H

#include <Looper.h>
#include <Rect.h>

#include <string>

class BBitmap;
class BView;

namespace kits { class WindowAccess; }

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

#define B_CURRENT_WORKSPACE 0

// A looper holding a view tree that draws into the window's own raster
// (B_RGB32, the size of the frame). The window starts hidden; the first
// Show starts its thread. Mouse and key messages posted to the window go to
// the view under the mouse (the one that got the button down, until it is
// released) and to the focus view.
class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	virtual void Quit();
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	void AddChild(BView* child, BView* before = NULL);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* FindView(BPoint where) const;
	BView* CurrentFocus() const;

	BRect Frame() const;
	BRect Bounds() const;
	const char* Title() const;
	void SetTitle(const char* title);
	window_type Type() const;
	uint32 Flags() const;

	// Draws the tree again when something asked for it.
	void UpdateIfNeeded();

private:
	friend class BView;
	friend class kits::WindowAccess;

	void _Render();
	void _MouseEvent(BMessage* message);
	void _KeyDown(BMessage* message);
	void _NavigateFocus(bool forward);

	BRect fFrame;
	std::string fTitle;
	window_type fType;
	uint32 fFlags;
	BBitmap* fRaster;
	BView* fTopView;
	BView* fFocus;
	BView* fMouseView;
	BView* fLastMouseOver;
	bool fHidden;
	bool fShownOnce;
	bool fNeedsUpdate;
};

#endif
