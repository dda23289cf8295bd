// SPDX-License-Identifier: MIT
#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

#include <Font.h>
#include <View.h>

#include <string>
#include <vector>

struct text_run {
	int32 offset;
	BFont font;
	rgb_color color;
};

struct text_run_array {
	int32 count;
	text_run runs[1];
};

// Text laid out in lines inside the text rectangle (in the view's own
// coordinates), broken at newlines and, with word wrap, at spaces to fit
// its width, each line aligned on its own. Stylable text keeps a font and a
// colour for every character; the text inserted next takes the font and
// colour set last with nothing selected. Insert puts text at the start of
// the selection and moves the selection past it.
class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	BTextView(BRect frame, const char* name, BRect textRect, const BFont* initialFont,
		const rgb_color* initialColor, uint32 resizingMode, uint32 flags);
	virtual ~BTextView();

	virtual void Draw(BRect updateRect);

	void SetText(const char* text, const text_run_array* runs = NULL);
	void SetText(const char* text, int32 length, const text_run_array* runs = NULL);
	void Insert(const char* text, const text_run_array* runs = NULL);
	void Insert(const char* text, int32 length, const text_run_array* runs = NULL);
	void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = NULL);
	void Delete(int32 startOffset, int32 endOffset);
	const char* Text() const;
	int32 TextLength() const;
	void GetText(int32 offset, int32 length, char* buffer) const;

	void SetFontAndColor(const BFont* font, uint32 mode = B_FONT_ALL,
		const rgb_color* color = NULL);
	void SetFontAndColor(int32 startOffset, int32 endOffset, const BFont* font,
		uint32 mode = B_FONT_ALL, const rgb_color* color = NULL);
	void GetFontAndColor(int32 offset, BFont* font, rgb_color* color = NULL) const;
	// A new array (free it with delete[] of its bytes: FreeRunArray) of the
	// runs over [start, end), offsets from start.
	text_run_array* RunArray(int32 startOffset, int32 endOffset, int32* length = NULL) const;
	static void FreeRunArray(text_run_array* array);

	void Select(int32 startOffset, int32 endOffset);
	void GetSelection(int32* startOffset, int32* endOffset) const;

	void SetTextRect(BRect rect);
	BRect TextRect() const;
	void MakeEditable(bool editable = true);
	bool IsEditable() const;
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const;
	void SetStylable(bool stylable);
	bool IsStylable() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const;

	// Lines as laid out now.
	int32 CountLines() const;
	float LineWidth(int32 line = 0) const;
	float LineHeight(int32 line = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;
	// The top-left of a character's cell, and its line's height.
	BPoint PointAt(int32 offset, float* height = NULL) const;

private:
	struct Style {
		BFont font;
		rgb_color color;
		bool operator==(const Style& other) const
		{
			return font == other.font && color == other.color;
		}
	};
	struct Line {
		int32 start;
		int32 end;  // past the last character drawn (no newline)
		float width;
		float ascent;
		float descent;
		float leading;
	};

	void _Init(BRect textRect, const BFont* font, const rgb_color* color);
	int32 _StyleIndex(const Style& style);
	void _ApplyStyle(int32 start, int32 end, const BFont* font, uint32 mode,
		const rgb_color* color);
	void _ApplyRuns(int32 offset, int32 length, const text_run_array* runs);
	float _SpanWidth(int32 start, int32 end) const;
	std::vector<Line> _Layout() const;
	float _LineLeft(const Line& line) const;

	std::string fText;
	std::vector<Style> fStyles;
	std::vector<int32> fStyleOf;  // one entry per byte of fText
	Style fInsertStyle;
	int32 fSelStart;
	int32 fSelEnd;
	BRect fTextRect;
	alignment fAlignment;
	bool fEditable;
	bool fSelectable;
	bool fStylable;
	bool fWordWrap;
};

#endif
