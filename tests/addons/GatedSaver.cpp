// A saver for tests of how saverhost ends: it waits at one chosen moment
// until the test lets it go, so that a test can act at that moment whatever
// the machine's speed, and it leaves a mark of each hook that ran.
//
// QK_GATE_DIR  the folder for the marks
// QK_GATE_AT   "start" (in StartSaver), "config" (in StartConfig) or a
//              frame number (in that Draw)
// At the gate it makes the file "waiting", then waits for "go" (at most
// 30 s). StopSaver makes "stopped", the destructor "deleted".

#include <ScreenSaver.h>
#include <View.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string Folder()
{
	const char* folder = std::getenv("QK_GATE_DIR");
	return folder != NULL ? folder : "";
}

void Mark(const char* name)
{
	if (Folder().empty())
		return;
	if (FILE* file = std::fopen((Folder() + "/" + name).c_str(), "w"))
		std::fclose(file);
}

void Gate(const std::string& moment)
{
	const char* at = std::getenv("QK_GATE_AT");
	if (at == NULL || moment != at || Folder().empty())
		return;
	Mark("waiting");
	const std::string go = Folder() + "/go";
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (access(go.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

class GatedSaver : public BScreenSaver {
public:
	GatedSaver(BMessage* settings, image_id image) : BScreenSaver(settings, image) {}
	~GatedSaver() override { Mark("deleted"); }

	status_t StartSaver(BView*, bool) override
	{
		SetTickSize(10000);
		Gate("start");
		return B_OK;
	}

	void StopSaver() override { Mark("stopped"); }

	void Draw(BView* view, int32 frame) override
	{
		Gate(std::to_string(frame));
		view->SetHighColor(uint8(frame * 40), uint8(255 - frame * 40), 128);
		view->FillRect(view->Bounds());
	}

	void StartConfig(BView*) override { Gate("config"); }

	status_t SaveState(BMessage* into) const override { return into->AddInt32("gated", 1); }
};

}  // namespace

extern "C" {
_EXPORT int32 saverVersionID = 0;

_EXPORT BScreenSaver* instantiate_screen_saver(BMessage* settings, image_id image)
{
	return new GatedSaver(settings, image);
}
}
