// SPDX-License-Identifier: MIT
#include <TextView.h>

#include "ControlColors.h"
#include "FontRenderer.h"

#include <algorithm>
#include <cstring>
#include <new>

// Holds styled text, lays it out and draws it. The text is a string of bytes, and a parallel array
// gives each byte an index into a table of styles; Insert() and Delete() change both alike and
// move the selection along. No line breaks are kept: _Layout() works them out anew at each call,
// and the line measures, PointAt() and Draw() all go by its result, so they agree. Offsets count
// bytes throughout.
BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	_Init(textRect, NULL, NULL);
}

BTextView::BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
	const rgb_color* initialColor, uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags)
{
	_Init(textRect, initialFont, initialColor);
}

void BTextView::_Init(BRect textRect, const BFont* font, const rgb_color* color)
{
	fInsertStyle.font = font != NULL ? *font : *be_plain_font;
	fInsertStyle.color = color != NULL ? *color : kits::colors::kText;
	fSelStart = fSelEnd = 0;
	fTextRect = textRect;
	fAlignment = B_ALIGN_LEFT;
	fEditable = true;
	fSelectable = true;
	fStylable = false;
	fWordWrap = true;
}

BTextView::~BTextView() {}

// Equal styles share one index, so other methods find runs by comparing indices alone. Adding a
// style may move the table, which ends the life of references into it.
int32 BTextView::_StyleIndex(const Style& style)
{
	for (size_t i = 0; i < fStyles.size(); i++) {
		if (fStyles[i] == style)
			return static_cast<int32>(i);
	}
	fStyles.push_back(style);
	return static_cast<int32>(fStyles.size() - 1);
}

void BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, -1, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
	fText.clear();
	fStyleOf.clear();
	fSelStart = fSelEnd = 0;
	Insert(0, text, length, runs);
	// Insert() at 0 pushed the empty selection to the end of the new text, so it goes back to the
	// start.
	fSelStart = fSelEnd = 0;
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
	Insert(fSelStart, text, -1, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
	Insert(fSelStart, text, length, runs);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* runs)
{
	int32 count = kits::fonts::TextLength(text, length);
	if (count == 0)
		return;
	offset = std::clamp<int32>(offset, 0, TextLength());
	fText.insert(static_cast<size_t>(offset), text, static_cast<size_t>(count));
	// One index per inserted byte at the same place keeps the two sequences in step; later code
	// relies on their equal length.
	fStyleOf.insert(fStyleOf.begin() + offset, static_cast<size_t>(count),
		_StyleIndex(fInsertStyle));
	if (runs != NULL && fStylable)
		_ApplyRuns(offset, count, runs);
	// A selection edge at the offset moves behind the new text. Three bytes inserted at 4 turn a
	// selection of 2 to 5 into 2 to 8, and at 5 they move an empty one from 5 to 8.
	if (offset <= fSelStart)
		fSelStart += count;
	if (offset <= fSelEnd)
		fSelEnd += count;
	Invalidate();
}

void BTextView::_ApplyRuns(int32 offset, int32 length, const text_run_array* runs)
{
	for (int32 i = 0; i < runs->count; i++) {
		int32 start = std::clamp<int32>(runs->runs[i].offset, 0, length);
		// A run lasts until the next one begins, the last to the end of the inserted text: offsets
		// 0 and 4 in 10 bytes give 0 to 4 and 4 to 10. If the next offset is lower, the run is
		// empty.
		int32 end = i + 1 < runs->count ? std::clamp<int32>(runs->runs[i + 1].offset, start, length)
			: length;
		_ApplyStyle(offset + start, offset + end, &runs->runs[i].font, B_FONT_ALL,
			&runs->runs[i].color);
	}
}

void BTextView::Delete(int32 startOffset, int32 endOffset)
{
	int32 start = std::clamp<int32>(startOffset, 0, TextLength());
	int32 end = std::clamp<int32>(endOffset, start, TextLength());
	if (start == end)
		return;
	fText.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
	fStyleOf.erase(fStyleOf.begin() + start, fStyleOf.begin() + end);
	// Positions behind the cut move back by its length, those inside fall to its start: after
	// deleting 3 to 6, 8 becomes 5, 4 becomes 3 and 2 stays.
	auto shift = [&](int32& at) {
		if (at >= end)
			at -= end - start;
		else if (at > start)
			at = start;
	};
	shift(fSelStart);
	shift(fSelEnd);
	Invalidate();
}

const char* BTextView::Text() const
{
	return fText.c_str();
}

int32 BTextView::TextLength() const
{
	return static_cast<int32>(fText.size());
}

void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
	if (buffer == NULL)
		return;
	int32 start = std::clamp<int32>(offset, 0, TextLength());
	// The buffer needs room for one byte more than length, for the terminator.
	int32 count = std::clamp<int32>(length, 0, TextLength() - start);
	std::memcpy(buffer, fText.data() + start, static_cast<size_t>(count));
	buffer[count] = '\0';
}

void BTextView::_ApplyStyle(int32 start, int32 end, const BFont* font, uint32 mode,
	const rgb_color* color)
{
	for (int32 i = start; i < end; i++) {
		// A copy, not a reference, since _StyleIndex() may add to fStyles and move its contents.
		Style style = fStyles[fStyleOf[i]];
		if (font != NULL)
			style.font.SetTo(*font, mode);
		if (color != NULL)
			style.color = *color;
		fStyleOf[i] = _StyleIndex(style);
	}
}

void BTextView::SetFontAndColor(const BFont* font, uint32 mode, const rgb_color* color)
{
	if (font != NULL)
		fInsertStyle.font.SetTo(*font, mode);
	if (color != NULL)
		fInsertStyle.color = *color;
	// Unstylable text changes as a whole. Stylable text changes in the selection; with nothing
	// selected only text inserted later takes the new style.
	if (!fStylable)
		_ApplyStyle(0, TextLength(), font, mode, color);
	else if (fSelStart != fSelEnd)
		_ApplyStyle(fSelStart, fSelEnd, font, mode, color);
	Invalidate();
}

void BTextView::SetFontAndColor(int32 startOffset, int32 endOffset, const BFont* font,
	uint32 mode, const rgb_color* color)
{
	if (!fStylable) {
		SetFontAndColor(font, mode, color);
		return;
	}
	int32 start = std::clamp<int32>(startOffset, 0, TextLength());
	int32 end = std::clamp<int32>(endOffset, start, TextLength());
	_ApplyStyle(start, end, font, mode, color);
	Invalidate();
}

void BTextView::GetFontAndColor(int32 offset, BFont* font, rgb_color* color) const
{
	const Style& style = offset >= 0 && offset < TextLength() ? fStyles[fStyleOf[offset]]
		: fInsertStyle;
	if (font != NULL)
		*font = style.font;
	if (color != NULL)
		*color = style.color;
}

text_run_array* BTextView::RunArray(int32 startOffset, int32 endOffset, int32* length) const
{
	int32 start = std::clamp<int32>(startOffset, 0, TextLength());
	int32 end = std::clamp<int32>(endOffset, start, TextLength());
	std::vector<text_run> runs;
	for (int32 i = start; i < end; i++) {
		// A new run starts where the index differs from the byte before; its offset counts from
		// start, as Insert() expects.
		if (i == start || fStyleOf[i] != fStyleOf[i - 1]) {
			const Style& style = fStyles[fStyleOf[i]];
			runs.push_back(text_run{i - start, style.font, style.color});
		}
	}
	// An empty range still gives one run, which also keeps the size() - 1 below from wrapping.
	if (runs.empty())
		runs.push_back(text_run{0, fInsertStyle.font, fInsertStyle.color});
	size_t bytes = sizeof(text_run_array) + (runs.size() - 1) * sizeof(text_run);
	// Raw memory, filled by placement new; the caller owns it and gives it back through
	// FreeRunArray().
	void* memory = ::operator new(bytes);
	text_run_array* array = static_cast<text_run_array*>(memory);
	array->count = static_cast<int32>(runs.size());
	for (size_t i = 0; i < runs.size(); i++)
		new (&array->runs[i]) text_run(runs[i]);
	if (length != NULL)
		*length = static_cast<int32>(bytes);
	return array;
}

void BTextView::FreeRunArray(text_run_array* array)
{
	::operator delete(array);
}

void BTextView::Select(int32 startOffset, int32 endOffset)
{
	fSelStart = std::clamp<int32>(startOffset, 0, TextLength());
	fSelEnd = std::clamp<int32>(endOffset, fSelStart, TextLength());
}

void BTextView::GetSelection(int32* startOffset, int32* endOffset) const
{
	if (startOffset != NULL)
		*startOffset = fSelStart;
	if (endOffset != NULL)
		*endOffset = fSelEnd;
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	Invalidate();
}

BRect BTextView::TextRect() const
{
	return fTextRect;
}

void BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
}

bool BTextView::IsEditable() const
{
	return fEditable;
}

void BTextView::MakeSelectable(bool selectable)
{
	fSelectable = selectable;
}

bool BTextView::IsSelectable() const
{
	return fSelectable;
}

void BTextView::SetStylable(bool stylable)
{
	fStylable = stylable;
}

bool BTextView::IsStylable() const
{
	return fStylable;
}

void BTextView::SetAlignment(alignment flag)
{
	fAlignment = flag;
	Invalidate();
}

alignment BTextView::Alignment() const
{
	return fAlignment;
}

void BTextView::SetWordWrap(bool wrap)
{
	fWordWrap = wrap;
	Invalidate();
}

bool BTextView::DoesWordWrap() const
{
	return fWordWrap;
}

float BTextView::_SpanWidth(int32 start, int32 end) const
{
	float width = 0;
	for (int32 i = start; i < end;) {
		int32 j = i + 1;
		while (j < end && fStyleOf[j] == fStyleOf[i])
			j++;
		width += fStyles[fStyleOf[i]].font.StringWidth(fText.data() + i, j - i);
		i = j;
	}
	return width;
}

std::vector<BTextView::Line> BTextView::_Layout() const
{
	std::vector<Line> lines;
	const int32 length = TextLength();
	const float limit = fTextRect.Width();
	// Adds the line of bytes from start up to, but not including, end, with the greatest ascent,
	// descent and leading among its styles.
	auto push = [&](int32 start, int32 end) {
		Line line{start, end, _SpanWidth(start, end), 0, 0, 0};
		// An empty line takes the height of its newline's font.
		int32 from = start, to = end;
		if (from == to) {
			if (to < length)
				to++;
			else if (from > 0)
				from--;
		}
		font_height height;
		// Only an empty text gets here without a byte to take a font from.
		if (from == to) {
			fInsertStyle.font.GetHeight(&height);
			line.ascent = height.ascent;
			line.descent = height.descent;
			line.leading = height.leading;
		}
		for (int32 i = from; i < to; i++) {
			if (i > from && fStyleOf[i] == fStyleOf[i - 1])
				continue;
			fStyles[fStyleOf[i]].font.GetHeight(&height);
			line.ascent = std::max(line.ascent, height.ascent);
			line.descent = std::max(line.descent, height.descent);
			line.leading = std::max(line.leading, height.leading);
		}
		lines.push_back(line);
	};
	int32 start = 0;
	// One turn for each stretch between newlines. The last is added even when empty, so an empty
	// text has one line and a text ending in a newline has an empty line after it.
	for (;;) {
		const char* newline = static_cast<const char*>(
			std::memchr(fText.data() + start, '\n', static_cast<size_t>(length - start)));
		int32 end = newline != NULL ? static_cast<int32>(newline - fText.data()) : length;
		int32 lineStart = start;
		while (fWordWrap && limit > 0 && _SpanWidth(lineStart, end) > limit) {
			int32 space = -1;
			for (int32 i = lineStart + 1; i < end; i++) {
				if (fText[i] == ' ' && _SpanWidth(lineStart, i) <= limit)
					space = i;
			}
			if (space > lineStart) {
				push(lineStart, space);
				lineStart = space + 1;
				continue;
			}
			// A word wider than the line: break it where it stops fitting.
			int32 cut = lineStart + 1;
			while (cut < end && _SpanWidth(lineStart, cut + 1) <= limit)
				cut++;
			push(lineStart, cut);
			lineStart = cut;
		}
		push(lineStart, end);
		if (newline == NULL)
			break;
		start = end + 1;
	}
	return lines;
}

float BTextView::_LineLeft(const Line& line) const
{
	switch (fAlignment) {
		case B_ALIGN_CENTER:
			return fTextRect.left + (fTextRect.Width() - line.width) / 2;
		case B_ALIGN_RIGHT:
			return fTextRect.right - line.width;
		default:
			return fTextRect.left;
	}
}

int32 BTextView::CountLines() const
{
	return static_cast<int32>(_Layout().size());
}

float BTextView::LineWidth(int32 line) const
{
	// Lays out the whole text again at each call, so a loop over many lines is costly.
	std::vector<Line> lines = _Layout();
	if (line < 0 || static_cast<size_t>(line) >= lines.size())
		return 0;
	return lines[line].width;
}

float BTextView::LineHeight(int32 line) const
{
	std::vector<Line> lines = _Layout();
	if (line < 0 || static_cast<size_t>(line) >= lines.size())
		return 0;
	return lines[line].ascent + lines[line].descent + lines[line].leading;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	std::vector<Line> lines = _Layout();
	float height = 0;
	for (int32 i = std::max<int32>(0, startLine);
		i <= endLine && static_cast<size_t>(i) < lines.size(); i++)
		height += lines[i].ascent + lines[i].descent + lines[i].leading;
	return height;
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
	std::vector<Line> lines = _Layout();
	offset = std::clamp<int32>(offset, 0, TextLength());
	float y = fTextRect.top;
	for (size_t i = 0; i < lines.size(); i++) {
		const Line& line = lines[i];
		float lineHeight = line.ascent + line.descent + line.leading;
		bool last = i + 1 == lines.size();
		if (offset <= line.end || last || offset < lines[i + 1].start) {
			if (height != NULL)
				*height = lineHeight;
			int32 at = std::min(offset, line.end);
			return BPoint(_LineLeft(line) + _SpanWidth(line.start, at), y);
		}
		y += lineHeight;
	}
	if (height != NULL)
		*height = 0;
	return BPoint(fTextRect.left, fTextRect.top);
}

void BTextView::Draw(BRect)
{
	BFont saved;
	// Font and high color change with each run below, so these and the drawing mode are saved here
	// and put back at the end.
	GetFont(&saved);
	rgb_color high = HighColor();
	drawing_mode mode = DrawingMode();
	SetDrawingMode(B_OP_OVER);
	float y = fTextRect.top;
	for (const Line& line : _Layout()) {
		float baseline = y + line.ascent;
		float x = _LineLeft(line);
		for (int32 i = line.start; i < line.end;) {
			int32 j = i + 1;
			while (j < line.end && fStyleOf[j] == fStyleOf[i])
				j++;
			const Style& style = fStyles[fStyleOf[i]];
			SetFont(&style.font);
			SetHighColor(style.color);
			DrawString(fText.data() + i, j - i, BPoint(x, baseline));
			// The same measure as in _SpanWidth(), so each run starts where PointAt() puts it.
			x += style.font.StringWidth(fText.data() + i, j - i);
			i = j;
		}
		y += line.ascent + line.descent + line.leading;
	}
	SetFont(&saved);
	SetHighColor(high);
	SetDrawingMode(mode);
}
