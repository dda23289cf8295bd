// SPDX-License-Identifier: MIT
// Reading and writing a settings file of many distinct names: the archive's
// look-up by name must keep this linear. Run by hand:
// build/bin/settings_bench (the goal: 80,000 names read well under a second).

#include "settings/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ManyNames(int count)
{
	std::string text;
	for (int i = 0; i < count; i++)
		text += "name" + std::to_string(i) + " int32 " + std::to_string(i) + "\n";
	return text;
}

void ReadNames(benchmark::State& state)
{
	const std::string text = ManyNames(static_cast<int>(state.range(0)));
	for (auto _ : state) {
		BMessage archive;
		saverhost::ParseSettings(text, "bench", &archive);
		benchmark::DoNotOptimize(archive);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteNames(benchmark::State& state)
{
	BMessage archive;
	saverhost::ParseSettings(ManyNames(static_cast<int>(state.range(0))), "bench", &archive);
	for (auto _ : state)
		benchmark::DoNotOptimize(saverhost::FormatSettings(archive, "", "bench"));
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(ReadNames)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNames)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
