// SPDX-License-Identifier: MIT
#include <TabView.h>

#include "ControlColors.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a row of tabs above a container view and shows the selected tab's page in it. Each BTab
// holds its page and its state; BTabView holds the tabs in order, with the indices of the selected
// and the focused one, -1 meaning none. Pages are children of the container and are hidden as they
// are added, and Select() hides the old page and shows the new. TabFrame() works out where each
// tab lies, for both drawing and mouse hits, so the two agree.
const float kStripInset = 6;
const float kLabelPadding = 24;
const float kUsualTabWidth = 90;
const float kUnselectedDrop = 3;

}  // namespace

BTab::BTab(BView* contents)
	: fView(contents), fTabView(NULL), fSelected(false), fEnabled(true), fFocus(false)
{
}

BTab::~BTab()
{
	// A page inside a view or window belongs to its parent and is freed with it; only a detached
	// page is the tab's to delete.
	if (fView != NULL && fView->Parent() == NULL && fView->Window() == NULL)
		delete fView;
}

const char* BTab::Label() const
{
	if (fLabel.empty() && fView != NULL)
		return fView->Name();
	return fLabel.c_str();
}

void BTab::SetLabel(const char* label)
{
	fLabel = label != NULL ? label : "";
	if (fTabView != NULL)
		fTabView->Invalidate();
}

bool BTab::IsSelected() const
{
	return fSelected;
}

void BTab::Select(BView*)
{
	fSelected = true;
	if (fView != NULL)
		fView->Show();
}

void BTab::Deselect()
{
	fSelected = false;
	if (fView != NULL)
		fView->Hide();
}

void BTab::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	if (fTabView != NULL)
		fTabView->Invalidate();
}

bool BTab::IsEnabled() const
{
	return fEnabled;
}

void BTab::MakeFocus(bool focus)
{
	fFocus = focus;
}

bool BTab::IsFocus() const
{
	return fFocus;
}

void BTab::SetView(BView* view)
{
	// Without this, setting the current page again would delete it.
	if (view == fView)
		return;
	if (fView != NULL && fTabView != NULL) {
		// A replaced page is taken out of the container and deleted, so callers must not hold on
		// to it.
		fTabView->ContainerView()->RemoveChild(fView);
		delete fView;
	}
	fView = view;
	if (fView != NULL && fTabView != NULL) {
		// Hidden before it is added, so the page of an unselected tab does not appear over the
		// selected one.
		if (!fSelected)
			fView->Hide();
		fTabView->ContainerView()->AddChild(fView);
	}
}

BView* BTab::View() const
{
	return fView;
}

void BTab::DrawFocusMark(BView* owner, BRect frame)
{
	float width = owner->StringWidth(Label());
	font_height height;
	owner->GetFontHeight(&height);
	float x = std::round(frame.left + (frame.Width() - width) / 2);
	// The text is centered in the frame, so its lower edge is at half of frame plus text height;
	// the line goes one pixel below.
	float y = std::round(frame.top + (frame.Height() + height.ascent + height.descent) / 2) + 1;
	owner->SetHighColor(kits::colors::kKeyboardFocus);
	owner->StrokeLine(BPoint(x, y), BPoint(x + width, y));
}

void BTab::DrawLabel(BView* owner, BRect frame)
{
	const char* label = Label();
	float width = owner->StringWidth(label);
	font_height height;
	owner->GetFontHeight(&height);
	float x = std::round(frame.left + (frame.Width() - width) / 2);
	// Half the free height, then the ascent: a frame 20 high with ascent 9 and descent 3 puts the
	// baseline 4 + 9 = 13 below its top.
	float baseline
		= std::round(frame.top + (frame.Height() - height.ascent - height.descent) / 2 + height.ascent);
	owner->SetHighColor(fEnabled ? kits::colors::kText : kits::colors::kDisabledText);
	owner->DrawString(label, BPoint(x, baseline));
}

void BTab::DrawTab(BView* owner, BRect frame, tab_position, bool)
{
	float l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
	owner->SetHighColor(fSelected ? owner->ViewColor() : kits::colors::kTabUnselected);
	owner->FillRect(BRect(l + 1, t + 1, r - 1, b));
	// Raised: light on the left and top, shadow on the right, corners cut.
	owner->SetHighColor(kits::colors::kLitEdge);
	owner->StrokeLine(BPoint(l, b), BPoint(l, t + 2));
	owner->StrokeLine(BPoint(l + 1, t + 1), BPoint(l + 1, t + 1));
	owner->StrokeLine(BPoint(l + 2, t), BPoint(r - 2, t));
	owner->SetHighColor(kits::colors::kTabDark);
	owner->StrokeLine(BPoint(r - 1, t + 1), BPoint(r - 1, t + 1));
	owner->StrokeLine(BPoint(r, t + 2), BPoint(r, b));
	owner->SetHighColor(kits::colors::kTabShadow);
	owner->StrokeLine(BPoint(r - 1, t + 2), BPoint(r - 1, b));
	DrawLabel(owner, BRect(l, t, r, fSelected ? b - 1 : b));
}

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  fContainer(NULL),
	  fTabWidth(width),
	  fTabHeight(0),
	  fSelection(-1),
	  fFocusTab(-1)
{
	font_height height;
	GetFontHeight(&height);
	fTabHeight = std::ceil(height.ascent + height.descent + height.leading) + 8;
	fContainer = new BView(BRect(), "view container", B_FOLLOW_ALL, 0);
	fContainer->SetViewColor(B_TRANSPARENT_COLOR);
	_LayoutContainer();
	AddChild(fContainer);
}

BTabView::~BTabView()
{
	// The pages are the container's children and go with it.
	for (BTab* tab : fTabs) {
		tab->fTabView = NULL;
		// The tabs go here, before the base class takes down the container: ~BTab() asks its page
		// for a parent, so the page must still exist.
		delete tab;
	}
	fTabs.clear();
}

void BTabView::_LayoutContainer()
{
	BRect bounds = Bounds();
	fContainer->MoveTo(0, fTabHeight);
	fContainer->ResizeTo(bounds.Width(), std::max(0.0f, bounds.Height() - fTabHeight));
}

void BTabView::AddTab(BView* target, BTab* tab)
{
	// The tab view takes the tab over, made here if NULL, and deletes it at the end unless
	// RemoveTab() hands it back.
	if (tab == NULL)
		tab = new BTab(target);
	else if (target != NULL)
		tab->fView = target;
	tab->fTabView = this;
	tab->fSelected = false;
	fTabs.push_back(tab);
	if (BView* page = tab->View()) {
		page->Hide();
		fContainer->AddChild(page);
	}
	if (fSelection < 0)
		Select(0);
	else
		Invalidate();
}

BTab* BTabView::RemoveTab(int32 index)
{
	BTab* tab = TabAt(index);
	if (tab == NULL)
		return NULL;
	fTabs.erase(fTabs.begin() + index);
	tab->Deselect();
	if (BView* page = tab->View()) {
		fContainer->RemoveChild(page);
		page->Show();
	}
	tab->fTabView = NULL;
	// Removing the selected tab 1 of tabs 0 to 3 selects the one that moves into its place;
	// removing the last selects the one before it. If that tab is disabled, none is selected. A
	// selection further on keeps its tab by moving down one: 3 becomes 2.
	if (fSelection == index) {
		fSelection = -1;
		if (!fTabs.empty())
			Select(std::min<int32>(index, CountTabs() - 1));
	} else if (fSelection > index)
		fSelection--;
	if (fFocusTab >= CountTabs())
		fFocusTab = CountTabs() - 1;
	Invalidate();
	return tab;
}

BTab* BTabView::TabAt(int32 index) const
{
	if (index < 0 || static_cast<size_t>(index) >= fTabs.size())
		return NULL;
	return fTabs[index];
}

int32 BTabView::CountTabs() const
{
	return static_cast<int32>(fTabs.size());
}

int32 BTabView::IndexOf(BTab* tab) const
{
	auto at = std::find(fTabs.begin(), fTabs.end(), tab);
	return at == fTabs.end() ? -1 : static_cast<int32>(at - fTabs.begin());
}

BView* BTabView::ViewForTab(int32 index) const
{
	BTab* tab = TabAt(index);
	return tab != NULL ? tab->View() : NULL;
}

void BTabView::Select(int32 index)
{
	BTab* tab = TabAt(index);
	if (tab == NULL || !tab->IsEnabled())
		return;
	if (index != fSelection) {
		if (BTab* old = TabAt(fSelection))
			old->Deselect();
		fSelection = index;
	}
	tab->Select(fContainer);
	Invalidate();
}

int32 BTabView::Selection() const
{
	return fSelection;
}

void BTabView::SetFocusTab(int32 index, bool focus)
{
	// The old tab gives up the focus first, whatever follows; a false flag or a bad index leaves
	// no tab focused.
	if (BTab* old = TabAt(fFocusTab))
		old->MakeFocus(false);
	fFocusTab = -1;
	if (focus && TabAt(index) != NULL) {
		fFocusTab = index;
		TabAt(index)->MakeFocus(true);
	}
	Invalidate();
}

int32 BTabView::FocusTab() const
{
	return fFocusTab;
}

BRect BTabView::TabFrame(int32 index) const
{
	if (TabAt(index) == NULL)
		return BRect();
	float widest = 0;
	for (BTab* tab : fTabs)
		widest = std::max(widest, StringWidth(tab->Label()));
	float x = kStripInset;
	// The loop needs no end test: index was checked above, and i reaches it.
	for (int32 i = 0;; i++) {
		float label = std::ceil(StringWidth(fTabs[i]->Label())) + kLabelPadding;
		float width = label;
		// A label 50 wide takes 50 + 24 = 74 and is widened to 90; one 80 wide takes 104.
		if (fTabWidth == B_WIDTH_AS_USUAL)
			width = std::max(label, kUsualTabWidth);
		else if (fTabWidth == B_WIDTH_FROM_WIDEST)
			width = std::ceil(widest) + kLabelPadding;
		if (i == index) {
			// The selected tab starts 3 pixels higher and reaches one row lower, into the top edge
			// of the box. Edges are inclusive: a first tab 90 wide covers 6 to 95 and the next
			// starts at 96.
			if (i == fSelection)
				return BRect(x, 0, x + width - 1, fTabHeight);
			return BRect(x, kUnselectedDrop, x + width - 1, fTabHeight - 1);
		}
		x += width;
	}
}

BRect BTabView::DrawBox(BRect selected)
{
	BRect box = Bounds();
	box.top = fTabHeight;
	float l = box.left, t = box.top, r = box.right, b = box.bottom;
	SetHighColor(kits::colors::kLitEdge);
	// The top edge is left open under the selected tab. With none selected TabFrame() gives an
	// invalid rectangle and the edge is unbroken.
	if (selected.IsValid()) {
		StrokeLine(BPoint(l, t), BPoint(selected.left, t));
		StrokeLine(BPoint(selected.right, t), BPoint(r - 1, t));
	} else
		StrokeLine(BPoint(l, t), BPoint(r - 1, t));
	StrokeLine(BPoint(l, t), BPoint(l, b - 1));
	SetHighColor(kits::colors::kTabDark);
	StrokeLine(BPoint(l, b), BPoint(r, b));
	StrokeLine(BPoint(r, t), BPoint(r, b));
	SetHighColor(kits::colors::kTabShadow);
	StrokeLine(BPoint(l + 1, b - 1), BPoint(r - 1, b - 1));
	StrokeLine(BPoint(r - 1, t + 1), BPoint(r - 1, b - 1));
	return box;
}

void BTabView::DrawTabs()
{
	int32 count = CountTabs();
	for (int32 i = 0; i < count; i++) {
		if (i == fSelection)
			continue;
		tab_position position = i == 0 ? B_TAB_FIRST : B_TAB_ANY;
		fTabs[i]->DrawTab(this, TabFrame(i), position);
	}
	if (BTab* selected = TabAt(fSelection))
		selected->DrawTab(this, TabFrame(fSelection), fSelection == 0 ? B_TAB_FIRST : B_TAB_FRONT);
	if (IsFocus() && TabAt(fFocusTab) != NULL)
		fTabs[fFocusTab]->DrawFocusMark(this, TabFrame(fFocusTab));
}

void BTabView::Draw(BRect)
{
	DrawBox(TabFrame(fSelection));
	DrawTabs();
}

void BTabView::MouseDown(BPoint where)
{
	for (int32 i = 0; i < CountTabs(); i++) {
		if (TabFrame(i).Contains(where) && fTabs[i]->IsEnabled()) {
			Select(i);
			SetFocusTab(i, true);
			return;
		}
	}
}

void BTabView::KeyDown(const char* bytes, int32 numBytes)
{
	if (bytes == NULL || numBytes < 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	int32 current = fFocusTab >= 0 ? fFocusTab : fSelection;
	int32 count = CountTabs();
	switch (bytes[0]) {
		case B_LEFT_ARROW:
		case B_RIGHT_ARROW:
			if (count > 0) {
				// Adding count - 1 steps left without a negative remainder: with four tabs, left
				// from 0 gives (0 + 3) % 4 = 3.
				int32 next = (current + (bytes[0] == B_LEFT_ARROW ? count - 1 : 1)) % count;
				Select(next);
				// The focus moves even where Select() refused a disabled tab, so the next press
				// can step past it.
				SetFocusTab(next, true);
			}
			break;
		case B_SPACE:
		case B_RETURN:
			Select(current);
			break;
		default:
			BView::KeyDown(bytes, numBytes);
	}
}

void BTabView::SetTabWidth(button_width width)
{
	fTabWidth = width;
	Invalidate();
}

button_width BTabView::TabWidth() const
{
	return fTabWidth;
}

void BTabView::SetTabHeight(float height)
{
	fTabHeight = std::max(0.0f, std::round(height));
	_LayoutContainer();
	Invalidate();
}

float BTabView::TabHeight() const
{
	return fTabHeight;
}

BView* BTabView::ContainerView() const
{
	return fContainer;
}
