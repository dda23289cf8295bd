// SPDX-License-Identifier: MIT
#include <Window.h>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Message.h>
#include <View.h>
#include <host/PanelLook.h>
#include <host/ViewTarget.h>
#include <host/WindowRaster.h>

#include <cstring>
#include <vector>

namespace kits {

// Keeps a window's picture in a bitmap and turns its messages into calls on its views. One top
// view spans the window and is the parent of whatever AddChild() adds; drawing, hit tests and Tab
// navigation walk the tree from there. Input for the window itself goes from DispatchMessage() to
// _MouseEvent() or _KeyDown(), which pick a view and call its hook. Rendering runs when
// UpdateIfNeeded() or RenderWindow() asks for it.
class WindowAccess {
public:
	static BBitmap* Raster(BWindow* window) { return window->fRaster; }
	static void Render(BWindow* window) { window->_Render(); }
	static bool NeedsUpdate(const BWindow* window) { return window->fNeedsUpdate; }
	static BView* TopView(BWindow* window) { return window->fTopView; }
};

// The window keeps ownership: its destructor deletes this bitmap, so the pointer must not outlive
// the window.
BBitmap* WindowRaster(BWindow* window)
{
	return WindowAccess::Raster(window);
}

void RenderWindow(BWindow* window)
{
	WindowAccess::Render(window);
}

bool WindowNeedsUpdate(const BWindow* window)
{
	return WindowAccess::NeedsUpdate(window);
}

BView* WindowTopView(BWindow* window)
{
	return WindowAccess::TopView(window);
}

}  // namespace kits

namespace {

// Paints a view, then its children in index order, so later siblings end up on top. A hidden view
// takes its whole subtree with it.
void RenderView(BView* view)
{
	if (view->IsHidden())
		return;
	rgb_color background = view->ViewColor();
	if (background != B_TRANSPARENT_COLOR) {
		// The fill borrows the view's high color and drawing mode; both are put back before Draw()
		// runs.
		rgb_color high = view->HighColor();
		drawing_mode mode = view->DrawingMode();
		view->SetDrawingMode(B_OP_COPY);
		view->SetHighColor(background.red, background.green, background.blue, 255);
		view->FillRect(view->Bounds());
		view->SetHighColor(high);
		view->SetDrawingMode(mode);
	}
	if (view->Flags() & B_WILL_DRAW)
		view->Draw(view->Bounds());
	for (int32 i = 0; i < view->CountChildren(); i++)
		RenderView(view->ChildAt(i));
}

bool Visible(const BView* view)
{
	for (; view != NULL; view = view->Parent()) {
		if (view->IsHidden())
			return false;
	}
	return true;
}

// The front-most visible view at a point given in the view's parent's
// coordinates (the top view's own for the top view).
BView* ViewAt(BView* view, BPoint where)
{
	if (view->IsHidden())
		return NULL;
	BPoint local = view->Parent() != NULL ? view->ConvertFromParent(where) : where;
	if (!view->Bounds().Contains(local))
		return NULL;
	// Runs backwards, the reverse of RenderView()'s order, so the sibling painted last wins.
	// Because of the bounds test above, a child is not hit where it sticks out of its parent.
	for (int32 i = view->CountChildren() - 1; i >= 0; i--) {
		if (BView* found = ViewAt(view->ChildAt(i), local))
			return found;
	}
	return view;
}

// The preorder walk sets the Tab order. It does not stop at hidden views, so Visible() has to
// check the ancestors too.
void CollectNavigable(BView* view, std::vector<BView*>* into)
{
	if ((view->Flags() & B_NAVIGABLE) && Visible(view))
		into->push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		CollectNavigable(view->ChildAt(i), into);
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
	: BLooper(title),
	  fFrame(frame),
	  fTitle(title != NULL ? title : ""),
	  fType(type),
	  fFlags(flags),
	  fRaster(NULL),
	  fTopView(NULL),
	  fFocus(NULL),
	  fMouseView(NULL),
	  fLastMouseOver(NULL),
	  fHidden(true),
	  fShownOnce(false),
	  fNeedsUpdate(true)
{
	BRect bounds = Bounds();
	fRaster = new BBitmap(bounds, B_RGB32);
	fTopView = new BView(bounds, "", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->SetViewColor(kits::kPanelColor);
	// The target is set before attaching, so the view has its raster by the time it joins the
	// window.
	kits::SetViewTarget(fTopView, fRaster);
	fTopView->_Attach(this);
}

BWindow::~BWindow()
{
	// The views hear of it while the window still stands.
	fTopView->_Detach();
	delete fTopView;
	fTopView = NULL;
	// The raster goes after the views, which have it as their drawing target.
	delete fRaster;
	fRaster = NULL;
}

void BWindow::Quit()
{
	BLooper::Quit();
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	// Input addressed to another handler is not routed to views here; it takes the plain BLooper
	// path.
	if (handler == this) {
		switch (message->what) {
			case B_MOUSE_DOWN:
			case B_MOUSE_UP:
			case B_MOUSE_MOVED:
				_MouseEvent(message);
				return;
			case B_KEY_DOWN:
				_KeyDown(message);
				return;
			default:
				break;
		}
	}
	BLooper::DispatchMessage(message, handler);
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::_MouseEvent(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	switch (message->what) {
		case B_MOUSE_DOWN: {
			BView* view = FindView(where);
			// The pressed view captures the mouse: until B_MOUSE_UP, moves and the release go to
			// it even outside its bounds.
			fMouseView = view;
			if (view != NULL)
				view->MouseDown(view->ConvertFromWindow(where));
			break;
		}
		case B_MOUSE_MOVED: {
			if (fMouseView != NULL) {
				BPoint local = fMouseView->ConvertFromWindow(where);
				fMouseView->MouseMoved(local,
					fMouseView->Bounds().Contains(local) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, NULL);
				break;
			}
			BView* over = FindView(where);
			// Moves during a press leave fLastMouseOver alone, so the first move after the release
			// may deliver a delayed exit here.
			if (over != fLastMouseOver && fLastMouseOver != NULL) {
				BView* left = fLastMouseOver;
				fLastMouseOver = NULL;
				left->MouseMoved(left->ConvertFromWindow(where), B_EXITED_VIEW, NULL);
			}
			if (over != NULL) {
				uint32 transit = over == fLastMouseOver ? B_INSIDE_VIEW : B_ENTERED_VIEW;
				fLastMouseOver = over;
				over->MouseMoved(over->ConvertFromWindow(where), transit, NULL);
			}
			break;
		}
		case B_MOUSE_UP: {
			BView* view = fMouseView != NULL ? fMouseView : FindView(where);
			// The capture ends before the hook runs, so code called from MouseUp() already finds
			// it released.
			fMouseView = NULL;
			if (view != NULL)
				view->MouseUp(view->ConvertFromWindow(where));
			break;
		}
	}
}

void BWindow::_KeyDown(BMessage* message)
{
	const char* bytes = NULL;
	if (message->FindString("bytes", &bytes) != B_OK || bytes == NULL || bytes[0] == '\0')
		return;
	if (bytes[0] == B_TAB) {
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		_NavigateFocus((modifiers & B_SHIFT_KEY) == 0);
		return;
	}
	if (fFocus != NULL)
		fFocus->KeyDown(bytes, static_cast<int32>(std::strlen(bytes)));
}

void BWindow::_NavigateFocus(bool forward)
{
	std::vector<BView*> navigable;
	CollectNavigable(fTopView, &navigable);
	if (navigable.empty())
		return;
	int32 count = static_cast<int32>(navigable.size());
	int32 at = -1;
	for (int32 i = 0; i < count; i++) {
		if (navigable[i] == fFocus)
			at = i;
	}
	// Adding count - 1 steps back without a negative remainder. With three views, backward from 0
	// gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0. If the focus is not in the list,
	// start at the first or last view.
	int32 next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
	navigable[next]->MakeFocus(true);
}

void BWindow::Show()
{
	fHidden = false;
	// Run() is called on the first Show() only; Hide() just sets a flag, so the looper keeps going
	// in between.
	if (!fShownOnce) {
		fShownOnce = true;
		Run();
	}
}

void BWindow::Hide()
{
	fHidden = true;
}

bool BWindow::IsHidden() const
{
	return fHidden;
}

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	return fTopView->FindView(name);
}

BView* BWindow::FindView(BPoint where) const
{
	return ViewAt(fTopView, where);
}

BView* BWindow::CurrentFocus() const
{
	return fFocus;
}

BRect BWindow::Frame() const
{
	return fFrame;
}

// The frame moved to the origin: (100, 50, 299, 149) becomes (0, 0, 199, 99).
BRect BWindow::Bounds() const
{
	return fFrame.OffsetToCopy(0, 0);
}

const char* BWindow::Title() const
{
	return fTitle.c_str();
}

void BWindow::SetTitle(const char* title)
{
	fTitle = title != NULL ? title : "";
}

window_type BWindow::Type() const
{
	return fType;
}

uint32 BWindow::Flags() const
{
	return fFlags;
}

void BWindow::UpdateIfNeeded()
{
	if (fNeedsUpdate)
		_Render();
}

void BWindow::_Render()
{
	RenderView(fTopView);
	fNeedsUpdate = false;
}
