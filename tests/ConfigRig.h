// SPDX-License-Identifier: MIT
#ifndef QK_TESTS_CONFIG_RIG_H
#define QK_TESTS_CONFIG_RIG_H

// The saver's configuration panel, filled into the host's view of a running
// offscreen window (as saverhost config makes it), and ways into it.

#include "panel/ConfigPanel.h"
#include "ConfigView.h"
#include "QK_Quaver.h"
#include "SettingsArchive.h"

#include <Message.h>
#include <Slider.h>
#include <TabView.h>
#include <TextView.h>

namespace qktest {

// The pieces of a panel found in the view its saver filled.
struct PanelParts {
	explicit PanelParts(BView* host)
		: panel(dynamic_cast<QK_SSConfigView*>(host->ChildAt(0))),
		  tabs(panel != nullptr ? dynamic_cast<BTabView*>(panel->FindView("tab_view")) : nullptr),
		  credits(tabs != nullptr ? dynamic_cast<BTextView*>(tabs->ViewForTab(0)) : nullptr),
		  page(tabs != nullptr ? tabs->ViewForTab(1) : nullptr)
	{
	}
	BSlider* Slider(int32 index) const
	{
		BSlider* sliders[] = {panel->amplitudeSlider, panel->frequencySlider, panel->pauseSlider};
		return sliders[index];
	}
	QK_SSConfigView* panel;
	BTabView* tabs;
	BTextView* credits;
	BView* page;
};

// A saver restored from an archive, and its panel in a window of the size.
struct ConfigRig {
	ConfigRig(BMessage archive, int32 width, int32 height)
		: settings(archive), saver(&settings, -1), window(&saver, width, height)
	{
	}
	PanelParts Parts() { return PanelParts(window.HostView()); }
	template <typename F>
	void Locked(F&& f)
	{
		window.Window()->Lock();
		f();
		window.Window()->Unlock();
	}

	BMessage settings;
	QK_SS saver;
	saverhost::ConfigPanel window;
};

}  // namespace qktest

#endif
