// SPDX-License-Identifier: MIT
#ifndef _TAB_VIEW_H
#define _TAB_VIEW_H

#include <View.h>

#include <string>
#include <vector>

class BTabView;

enum tab_position {
	B_TAB_FIRST = 999,
	B_TAB_FRONT,
	B_TAB_ANY,
};

// One page of a tab view: its label on the strip and the view it shows.
// A tab not in a tab view deletes its view, unless the view is in a
// hierarchy.
class BTab {
public:
	explicit BTab(BView* contents = NULL);
	virtual ~BTab();

	const char* Label() const;
	virtual void SetLabel(const char* label);
	bool IsSelected() const;
	virtual void Select(BView* owner);
	virtual void Deselect();
	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	void MakeFocus(bool focus = true);
	bool IsFocus() const;
	virtual void SetView(BView* view);
	BView* View() const;

	virtual void DrawFocusMark(BView* owner, BRect frame);
	virtual void DrawLabel(BView* owner, BRect frame);
	virtual void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true);

private:
	friend class BTabView;

	BTab(const BTab&) = delete;
	BTab& operator=(const BTab&) = delete;

	BView* fView;
	BTabView* fTabView;
	std::string fLabel;
	bool fSelected;
	bool fEnabled;
	bool fFocus;
};

// Pages under a strip of tabs; one page shows at a time (the first one
// added until another is selected). The pages are children of the
// container view under the strip, so they go with the tab view; the pages
// not shown are hidden.
class BTabView : public BView {
public:
	BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
		uint32 resizingMode = B_FOLLOW_ALL,
		uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS
			| B_NAVIGABLE);
	virtual ~BTabView();

	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void KeyDown(const char* bytes, int32 numBytes);

	virtual void AddTab(BView* target, BTab* tab = NULL);
	virtual BTab* RemoveTab(int32 index);
	virtual BTab* TabAt(int32 index) const;
	int32 CountTabs() const;
	int32 IndexOf(BTab* tab) const;
	BView* ViewForTab(int32 index) const;

	virtual void Select(int32 index);
	int32 Selection() const;
	virtual void SetFocusTab(int32 index, bool focus);
	int32 FocusTab() const;

	virtual BRect TabFrame(int32 index) const;
	virtual void DrawTabs();
	virtual BRect DrawBox(BRect selectedTabFrame);

	void SetTabWidth(button_width width);
	button_width TabWidth() const;
	virtual void SetTabHeight(float height);
	float TabHeight() const;
	BView* ContainerView() const;

private:
	void _LayoutContainer();

	std::vector<BTab*> fTabs;
	BView* fContainer;
	button_width fTabWidth;
	float fTabHeight;
	int32 fSelection;
	int32 fFocusTab;
};

#endif
