/*
 * Lets the user edit the document's markup as plain text and carries the edit back into the
 * document. EditPage owns a SourceEdit, which wraps the text control and handles editing, find and
 * replace; commands go to it first. Text comes in when the page is first shown and when a changed
 * document is broadcast. It goes back when the control loses focus: the text is written to a
 * temporary file, the document is given its path, and a view update makes it reload. The flags
 * inSourceStep_ and checking_ keep these paths from setting each other off.
 */
#include "markwell/SourcePage.h"

#include <algorithm>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;

namespace {

constexpr int kEditId = 1000;

// Covers ASCII and the Latin-1 capitals, whose small letters lie 32 higher; 0xD7 is the
// multiplication sign and has none. One character always gives one character, so positions found
// in folded text hold for the original.
char16_t Fold(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

std::u16string Lower(std::u16string s) {
    std::transform(s.begin(), s.end(), s.begin(), Fold);
    return s;
}

} // namespace

// ---- The edit control ----

SourceEdit::SourceEdit(ui::TextEdit* edit) : edit_(edit) {}

SourceEdit::~SourceEdit() {
    // The dialog's action handler holds a pointer to this object, so the dialog must not outlive
    // it.
    CloseDialog();
}

bool SourceEdit::SelectionMatches() const {
    int s = 0, e = 0;
    edit_->GetSel(s, e);
    if (s == e || search_.empty()) return false;
    const std::u16string selected =
        edit_->GetText().substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s));
    return matchCase_ ? selected == search_ : Lower(selected) == Lower(search_);
}

// Goes line by line from the selection, so a pattern that spans a line break is never found, and
// the search does not wrap around. A backward search reverses both pattern and text, so the first
// hit is the one nearest the selection.
bool SourceEdit::Search() {
    if (search_.empty()) return false;
    std::u16string pattern = matchCase_ ? search_ : Lower(search_);
    if (!down_) std::reverse(pattern.begin(), pattern.end());
    int s = 0, e = 0;
    edit_->GetSel(s, e);
    int line = edit_->LineFromChar(s == e ? -1 : s);
    const int count = edit_->LineCount();
    while (line >= 0 && line < count) {
        const std::u16string text = edit_->Line(line);
        const int a = edit_->LineIndex(line);
        const int length = static_cast<int>(text.size());
        std::u16string candidate;
        if (down_) {
            const int from = std::clamp(e - a, 0, length);
            candidate = text.substr(static_cast<std::size_t>(from));
        } else {
            const int upTo = std::clamp(s - a, 0, length);
            candidate = s - a > length ? text : text.substr(0, static_cast<std::size_t>(upTo));
        }
        if (!matchCase_) candidate = Lower(candidate);
        if (!down_) std::reverse(candidate.begin(), candidate.end());
        const std::size_t p = candidate.find(pattern);
        if (p != std::u16string::npos) {
            // Forward: with the line at 10, a selection ending at 15 and a hit at 4 in the rest,
            // the start is 19. Backward: with the line at 10, six characters before the selection,
            // a pattern of three and a hit at 3 in the reversed text, the start is 10 + 6 - 3 - 3
            // = 10.
            const int start = down_ ? std::max(e, a) + static_cast<int>(p)
                                    : a + static_cast<int>(candidate.size()) -
                                          static_cast<int>(pattern.size()) - static_cast<int>(p);
            edit_->SetSel(start, start + static_cast<int>(pattern.size()));
            if (!replaceAll_) edit_->ScrollCaret();
            return true;
        }
        line += down_ ? 1 : -1;
        // Moves the forward starting point to the new line's first character, so the whole line is
        // searched.
        if (line >= 0 && line < count) e = edit_->LineIndex(line);
    }
    return false;
}

void SourceEdit::FindNext() {
    if (!Search()) ShowMessage(u"cannot find \"" + search_ + u"\"", ui::MB_ICONINFORMATION | ui::MB_OK);
}

void SourceEdit::OpenDialog(bool replace) {
    // Only one dialog exists at a time; while it is open, a request for the other kind is ignored
    // too.
    if (dialog_) return;
    dialog_ = edit_->Kit().CreateFindReplaceDialog(edit_, replace);
    dialog_->findText.clear();
    dialog_->replaceText.clear();
    dialog_->down = true;
    dialog_->onAction = [this](ui::FindReplaceDialog::Action a) { OnDialog(a); };
    dialog_->Show(true);
}

void SourceEdit::CloseDialog() {
    if (!dialog_) return;
    ui::FindReplaceDialog* d = dialog_;
    // Cleared before Destroy, so that a close action arriving during destruction finds no dialog
    // and does nothing.
    dialog_ = nullptr;
    d->Destroy();
}

void SourceEdit::OnDialog(ui::FindReplaceDialog::Action action) {
    if (!dialog_) return;
    using A = ui::FindReplaceDialog::Action;
    if (action == A::Close) {
        CloseDialog();
        return;
    }
    // These choices are kept after the dialog closes, which lets kFindNext repeat the search
    // without it.
    matchCase_ = dialog_->MatchCase();
    down_ = dialog_->SearchDown();
    search_ = dialog_->FindText();
    switch (action) {
    case A::FindNext:
        replaceAll_ = false;
        FindNext();
        edit_->SetFocus();
        break;
    case A::Replace:
        // Only a match is replaced: the selection when it is one, else the next match found.
        replaceAll_ = false;
        if (SelectionMatches() || Search()) edit_->ReplaceSel(dialog_->ReplaceText());
        edit_->SetFocus();
        break;
    case A::ReplaceAll: {
        replaceAll_ = true;
        const std::u16string with = dialog_->ReplaceText();
        edit_->SetSel(0, 0);
        edit_->ScrollCaret();
        down_ = true;
        // Relies on ReplaceSel leaving the caret behind the inserted text; otherwise replacing "a"
        // with "aa" would find its own output again. Search is called directly, so running out of
        // matches shows no message.
        while (Search())
            edit_->ReplaceSel(with);
        replaceAll_ = false;
        CloseDialog();
        break;
    }
    default:
        break;
    }
}

bool SourceEdit::OnCmdMsg(int id, CommandContext& ctx) {
    int s = 0, e = 0;
    edit_->GetSel(s, e);
    const bool selection = s != e;
    switch (id) {
    case cmd::kUndo:
        return Handle(ctx, true, [&] { edit_->Undo(); });
    case cmd::kCut:
        return Handle(ctx, selection, [&] { edit_->Cut(); });
    case cmd::kCopy:
        return Handle(ctx, selection, [&] { edit_->Copy(); });
    case cmd::kPaste:
        return Handle(ctx, true, [&] { edit_->Paste(); });
    case cmd::kDelete:
        return Handle(ctx, selection, [&] {
            edit_->Cut();
            edit_->Clear();
        });
    case cmd::kSelectAll:
        // Unavailable when everything is already selected, which includes an empty text.
        return Handle(ctx, !(s == 0 && e == edit_->TextLength()), [&] {
            edit_->SetSel(0, -1);
            edit_->ScrollCaret();
        });
    case cmd::kFind:
    case cmd::kReplace:
        return Handle(ctx, true, [&] { OpenDialog(id == cmd::kReplace); });
    case cmd::kFindNext:
        return Handle(ctx, !search_.empty(), [&] { FindNext(); });
    case cmd::kFont:
        return Handle(ctx, true, [&] {
            ui::FontSpec font = edit_->Font();
            if (edit_->Kit().ChooseFont(edit_, font)) edit_->SetFont(font);
        });
    default:
        return false;
    }
}

// ---- The page ----

EditPage::EditPage(ui::Panel* panel, WorkSpaceDoc* doc, PageContext context)
    : SheetPage(panel, doc, std::move(context)) {}

EditPage::~EditPage() = default;

void EditPage::OnInitDialog() {
    panel_->SetText(u"EditWindow");
    const ui::Size s = panel_->ClientSize();
    ui::TextEdit* edit =
        panel_->Kit().CreateTextEdit(panel_, kEditId, {0, 0, s.width, s.height}, {true, false, false, true});
    editor_ = std::make_unique<SourceEdit>(edit);
    anchors_.Add(edit, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    ui::FontSpec font{u"Courier", 14, 400};
    font.fixedPitch = true;
    edit->SetFont(font);
    // Leaving the control is what carries an edit into the document, so no separate command is
    // needed.
    edit->onKillFocus = [this] { SourceToDocument(); };
    edit->onSetFocus = [this] {
        if (context_.notifyMain) context_.notifyMain(kEditMenuNotify, kSourceMenu);
    };
    edit->onContextMenu = [this](ui::Point p) {
        ui::MenuItem popup = LoadMenu(kSourceMenu).popups.front();
        // The node bar comes first and supplies undo, delete, select all and font; the main bar
        // supplies the rest that have pictures.
        AddMenuImages(popup.items, {kNodeToolBar, kMainToolBar});
        RunCommand(*this, panel_->Kit().PopupMenu(editor_->Edit(), popup, p, UpdatesOf(*this)));
    };
    LoadText();
}

void EditPage::Focus() {
    if (editor_) editor_->Edit()->SetFocus();
}

void EditPage::LoadText() {
    if (!doc_ || !editor_) return;
    ui::TextEdit* edit = editor_->Edit();
    edit->CaptureMouse();
    // The error is caught here so that the mouse is released on failure too. If reading the
    // document throws, SetText is not reached and the old text stays.
    try {
        // The whole document, however long: a shorter limit would cut the text and the document with it.
        edit->SetText(doc_->GetDom().xml());
    } catch (const dom::Error& e) {
        ShowComError(e, u"Unable to read the document's text.");
    }
    // Without this, undo could step back past the load to text from before it.
    edit->EmptyUndoBuffer();
    edit->ReleaseMouse();
}

void EditPage::OnKickIdle() {
    // During the page's own update the control already holds the user's text, and loading would
    // overwrite it.
    if (!inSourceStep_ && doc_ && doc_->IsModified()) LoadText();
}

bool EditPage::OnCmdMsg(int id, CommandContext& ctx) {
    if (editor_ && editor_->OnCmdMsg(id, ctx)) return true;
    if (id == cmd::kCheckSource) return Handle(ctx, editor_ != nullptr, [&] { CheckSource(); });
    return false;
}

void EditPage::SourceToDocument() {
    if (!editor_ || !doc_) return;
    ui::TextEdit* edit = editor_->Edit();
    // The message box of CheckSource can take the focus from the control; checking_ stops that
    // from carrying over text that is only being checked.
    if (!edit->Modified() || checking_) return;
    // Cleared before any message is shown, since a box can move the focus and bring control back
    // here. The failure paths set it again so that the next loss of focus retries.
    edit->SetModified(false);
    std::u16string path;
    if (const HResult hr = MakeTempFileName(path)) {
        ShowMessage(u"The edited text could not be carried into the document.\n\n" + ErrorText(hr),
                    ui::MB_ICONEXCLAMATION | ui::MB_OK);
        edit->SetModified(true);
        return;
    }
    // The text goes to the file in the encoding its declaration names.
    std::string bytes;
    std::u16string problem;
    int err = dom::EncodeDocumentText(edit->GetText(), bytes, problem) ? 0 : -1;
    if (err == 0) {
        compat::fs::File file;
        // OpenExisting relies on MakeTempFileName having created the file.
        err = compat::fs::OpenFile(path, compat::fs::Access::ReadWrite, compat::fs::Disposition::OpenExisting,
                                   file);
        if (!err) err = file.Write(bytes.data(), bytes.size());
        // The file is closed even after a failed write, and the write error takes precedence over
        // a close error.
        const int closeErr = file.IsOpen() ? file.Close() : 0;
        if (!err) err = closeErr;
        if (err) problem = ErrorText(SystemErrorCode(err));
    }
    if (err) {
        compat::fs::DeleteFile(path);
        ShowMessage(u"The edited text could not be carried into the document.\n\n" + problem,
                    ui::MB_ICONEXCLAMATION | ui::MB_OK);
        edit->SetModified(true);
        return;
    }
    // The flag and the path must be set before the update, because the reload happens during it
    // and its result is read straight afterwards. The temporary file is not deleted here on
    // success.
    doc_->SetSourceChanged(1);
    doc_->SetTempSourcePath(path);
    inSourceStep_ = true;
    doc_->UpdateAllViews(nullptr, 0);
    inSourceStep_ = false;
    doc_->SetSourceChanged(0);
    if (doc_->LastReloadSucceeded()) {
        // The document now holds the edit: it is changed until saved, so closing it asks.
        doc_->SetModifiedFlag(true);
    } else {
        edit->SetModified(true); // the text stays as typed, to be mended and carried over again
    }
}

// Checks the text as it stands in the control, carried over or not, and shows a message only when
// it is invalid.
void EditPage::CheckSource() {
    checking_ = true;
    dom::ParseError error;
    if (!doc_->ValidateXmlText(editor_->Edit()->GetText(), error))
        ShowMessage(u"Document is not valid. \n\n " + ParseErrorFields(error), ui::MB_OK);
    checking_ = false;
}

} // namespace markwell
