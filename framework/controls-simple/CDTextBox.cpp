// CDTextBox: see CDTextBox.h.
#include "CDTextBox.h"

#include "SimpleControlSupport.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStyle>

#include <algorithm>

namespace {

// Wraps one of two Qt edits, chosen in Create and kept until CleanUp; the methods ask _line() and
// _lines() and act on the one that is there. A text change runs from Qt's signal through
// _textChanged, which enforces the multi-line limit, to OnCommand and then OnTextChanged, which
// calls the script. The window's style bits mirror the state, and get_ReadOnly answers from them,
// so a setter has to update widget and bits together.
constexpr std::uint32_t kCenter = 0x1;        // ES_CENTER
constexpr std::uint32_t kRight = 0x2;         // ES_RIGHT
constexpr std::uint32_t kMultiLine = 0x4;     // ES_MULTILINE
constexpr std::uint32_t kPassword = 0x20;     // ES_PASSWORD
constexpr std::uint32_t kAutoVScroll = 0x40;  // ES_AUTOVSCROLL
constexpr std::uint32_t kAutoHScroll = 0x80;  // ES_AUTOHSCROLL
constexpr std::uint32_t kReadOnly = 0x800;    // ES_READONLY
constexpr std::uint32_t kWantReturn = 0x1000; // ES_WANTRETURN
constexpr std::uint32_t kNumber = 0x2000;     // ES_NUMBER
constexpr UINT kChangeCode = 0x300;           // EN_CHANGE

} // namespace

CDTextBox::CDTextBox() { m_type = CComBSTR(u"TextBox"); }

// The edit's signal handler holds a plain pointer to this object, so the edit goes first, while
// m_onTextChanged, which member order would destroy earlier, still exists.
CDTextBox::~CDTextBox() { m_edit.reset(); }

QLineEdit* CDTextBox::_line() const { return m_edit ? m_edit->as<QLineEdit>() : nullptr; }
QPlainTextEdit* CDTextBox::_lines() const { return m_edit ? m_edit->as<QPlainTextEdit>() : nullptr; }

std::string CDTextBox::_windowText() const
{
    if (QLineEdit* line = _line())
        return fromQString(line->text());
    if (QPlainTextEdit* lines = _lines())
        return fromQString(lines->toPlainText());
    return {};
}

void CDTextBox::_setWindowText(const std::string& text)
{
    if (QLineEdit* line = _line())
        line->setText(toQString(text));
    else if (QPlainTextEdit* lines = _lines())
        lines->setPlainText(toQString(text));
}

HRESULT CDTextBox::Create(IDispatch* descriptor, IDControl* parent, int, VARIANT_BOOL* result) noexcept
{
    return KvComCall([&]() -> HRESULT {
        CreateCommonStep(result);
        const XmlNode element = KvDescriptorNode(descriptor);
        if (element && !ReadDescriptor(element))
            return S_FALSE;
        ReadAutoSize(m_autoWidth, m_autoHeight, {.onlyIntegralSides = false, .dockedSidesFollowTheParent = true});
        bool readOnly = false, numbersOnly = false, wordWrap = false;
        CComBSTR password, align;
        GetBoolAttribute(element, "ReadOnly", readOnly, false);
        GetBoolAttribute(element, "MultiLine", m_multiLine, false);
        GetStringAttribute(element, "PasswordChar", password, "", true);
        GetStringAttribute(element, "Align", align, "Left", true);
        GetIntAttribute(element, "MaxLength", m_maxLength, 0);
        GetBoolAttribute(element, "NumbersOnly", numbersOnly, false);
        GetBoolAttribute(element, "WordWrap", wordWrap, false);
        // A single-line box starts with automatic height whatever the descriptor asks; put_text
        // may end that later.
        if (!m_multiLine)
            m_autoHeight = true;
        // A negative limit counts as none.
        m_maxLength = std::max(m_maxLength, 0);
        // Compared without regard to case; a word other than "center" or "right" means left.
        const CString alignWord(KvBstrToUtf8(align).c_str());
        const std::uint32_t alignBits =
            alignWord.CompareNoCase("center") == 0 ? kCenter : alignWord.CompareNoCase("right") == 0 ? kRight : 0;
        // A plain single-line box gets 0x40 | 0x80 = 0xC0. A read-only, centred multi-line box
        // without wrapping gets 0x18C5: those two plus 0x800, 0x4, 0x1000 and 0x1. Word wrap drops
        // the horizontal scroll bit.
        const std::uint32_t style = kAutoVScroll | (wordWrap ? 0 : kAutoHScroll) | (readOnly ? kReadOnly : 0) |
                                    (numbersOnly ? kNumber : 0) | (m_multiLine ? kMultiLine | kWantReturn : 0) |
                                    (password.Length() ? kPassword : 0) | alignBits;
        const Qt::Alignment alignment = alignBits == kCenter ? Qt::AlignHCenter
                                        : alignBits == kRight ? Qt::AlignRight
                                                              : Qt::AlignLeft;

        m_parent = parent;
        QWidget* parentWindow = KvSimple::parentWindowOf(parent);
        QWidget* edit = nullptr;
        if (m_multiLine) {
            auto* lines = new QPlainTextEdit(parentWindow);
            lines->setReadOnly(readOnly);
            lines->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // QPlainTextEdit has no alignment setter, so the alignment goes in through the
            // document's default option.
            lines->document()->setDefaultTextOption(QTextOption(alignment));
            // With the edit itself as context object, the connection ends when the edit is
            // destroyed.
            QObject::connect(lines, &QPlainTextEdit::textChanged, lines, [this] { _textChanged(); });
            edit = lines;
        } else {
            auto* line = new QLineEdit(parentWindow);
            line->setReadOnly(readOnly);
            line->setAlignment(alignment | Qt::AlignVCenter);
            // With no limit the line edit keeps Qt's own default; the multi-line branch leaves
            // limits to _textChanged.
            if (m_maxLength > 0)
                line->setMaxLength(m_maxLength);
            if (password.Length())
                line->setEchoMode(QLineEdit::Password);
            // The pattern also accepts empty text, so the user can clear the box. The line edit
            // owns the validator.
            if (numbersOnly)
                line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
            QObject::connect(line, &QLineEdit::textChanged, line, [this] { _textChanged(); });
            edit = line;
        }
        m_edit = std::make_unique<CSimpleWindow>("edit", style, edit);
        KvSimple::applyCommonBits(edit, m_left, m_top, PackWidth(), PackHeight(), m_visibleAttr, m_enabledAttr, true,
                                  m_tabStopAttr);
        const std::u16string passwordText(KvBstrView(password));
        // Exactly one character other than a space becomes the mask. Longer text such as "**", or
        // a space, keeps the password mode set above with the style's own character; passing the
        // space on would turn masking off. This needs m_edit, through which _setPasswordChar finds
        // the line edit.
        if (passwordText.size() == 1 && passwordText[0] != u'\0' && passwordText[0] != u' ')
            _setPasswordChar(QChar(passwordText[0]));
        ApplyMessageFont(edit);
        // Comes after the signal is connected and m_edit is set, so the first text passes through
        // _textChanged and a multi-line box cuts it to its limit.
        _setWindowText(KvBstrToUtf8(m_text));
        m_window = edit;
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    });
}

// Has no effect on a multi-line box. A null character or a space ends masking and clears the
// password bit; another character turns both on.
void CDTextBox::_setPasswordChar(QChar character)
{
    QLineEdit* line = _line();
    if (!line)
        return;
    m_passwordChar = character;
    if (character.isNull() || character == QLatin1Char(' ')) {
        m_passwordChar = QChar();
        line->setStyleSheet(QString());
        line->setEchoMode(QLineEdit::Normal);
        m_edit->setStyle(m_edit->style() & ~kPassword);
        return;
    }
    line->setEchoMode(QLineEdit::Password);
    // Qt offers the mask character through the style sheet, as a character code: '*' is 42.
    line->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(character.unicode()));
    m_edit->setStyle(m_edit->style() | kPassword);
}

void CDTextBox::_textChanged()
{
    // a multi-line box keeps its limit itself: the text beyond it goes
    if (QPlainTextEdit* lines = _lines(); lines && m_maxLength > 0 && lines->toPlainText().size() > m_maxLength) {
        // With a limit of 5, "abcdefgh" has its text from position 5 selected and "fgh" removed.
        // The removal re-enters this method with five characters, which fit and are reported
        // there; returning here keeps the change from being reported twice.
        QTextCursor cursor(lines->document());
        cursor.setPosition(m_maxLength);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText(); // changes the text again, which reports it
        return;
    }
    // OnCommand refuses a null pointer, so it gets a variable although the answer is not used.
    VARIANT_BOOL handled = VARIANT_FALSE;
    OnCommand(kChangeCode, &handled);
}

HRESULT CDTextBox::get_width(int* out) noexcept
{
    // Automatic width is a fixed 100, not measured from the text, and stays stored in m_width.
    if (m_autoWidth && m_edit && m_edit->widget())
        m_width = 100;
    return IDControlImpl::get_width(out);
}

HRESULT CDTextBox::get_height(int* out) noexcept
{
    if (!out)
        return E_POINTER;
    return KvComCall([&]() -> HRESULT {
        QWidget* window = m_edit ? m_edit->widget() : nullptr;
        // Automatic or unset heights follow the font, with 21 as the least: a font height of 14
        // gives 21, one of 20 gives 25. The result is stored, and put_text reads it.
        if (window && (m_autoHeight || m_height < 1))
            m_height = std::max(QFontMetrics(window->font()).height() + 5, 21);
        // A fixed height is raised to at least 20, so 12 becomes 20.
        if (!m_autoHeight && m_height < 20)
            m_height = 20;
        *out = m_height;
        return S_OK;
    });
}

HRESULT CDTextBox::put_text(BSTR value) noexcept
{
    const HRESULT hr = IDControlImpl::put_text(value);
    int ignored = 0;
    if (m_autoHeight) {
        // A height already known, given or measured, is frozen from here on. Otherwise it is
        // measured now and stays automatic, so the next text change freezes it.
        if (m_height > 0)
            m_autoHeight = false;
        else
            get_height(&ignored);
    }
    if (m_autoWidth)
        get_width(&ignored);
    if (m_autoHeight || m_autoWidth)
        Pack(VARIANT_TRUE);
    return hr;
}

HRESULT CDTextBox::BindEvents(IDispatch* descriptor) noexcept
{
    return KvComCall([&]() -> HRESULT {
        BindScriptHandler(KvDescriptorNode(descriptor), "OnTextChanged", m_onTextChanged);
        return S_OK;
    });
}

HRESULT CDTextBox::CleanUp() noexcept
{
    // reset() nulls m_edit before deleting the window, so a text change reported during the
    // deletion finds no edit in OnCommand and reaches no script.
    m_edit.reset();
    const HRESULT hr = IDControlImpl::CleanUp();
    m_parent = nullptr; // not counted: the parent may go once it is cleaned up
    return hr;
}

HRESULT CDTextBox::OnCommand(UINT code, VARIANT_BOOL* pbHandled) noexcept
{
    if (!pbHandled)
        return E_POINTER;
    *pbHandled = VARIANT_FALSE;
    if (m_edit && m_edit->widget() && code == kChangeCode) {
        OnTextChanged();
        *pbHandled = VARIANT_TRUE;
    }
    return S_OK;
}

HRESULT CDTextBox::OnTextChanged() noexcept { return FireScriptEvent(m_onTextChanged, {}); }

HRESULT CDTextBox::get_MaxLength(LONG* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = m_maxLength;
    return S_OK;
}

HRESULT CDTextBox::put_MaxLength(LONG value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        m_maxLength = int(std::max<LONG>(value, 0));
        // 32767 is QLineEdit's default limit, so 0 brings that back. The line edit shortens its
        // text itself.
        if (QLineEdit* line = _line())
            line->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
        else if (QPlainTextEdit* lines = _lines(); lines && m_maxLength > 0 &&
                                                   lines->toPlainText().size() > m_maxLength)
            _textChanged(); // cuts what is over the new limit
        return S_OK;
    });
}

HRESULT CDTextBox::get_MultiLine(VARIANT_BOOL* out) noexcept { return s_bool(out, m_multiLine); }

HRESULT CDTextBox::put_MultiLine(VARIANT_BOOL value) noexcept
{
    // Kept in a field as well as in the style, so the getter also answers without a window.
    m_multiLine = value == VARIANT_TRUE;
    if (m_edit)
        m_edit->setStyle(m_multiLine ? (m_edit->style() | kMultiLine | kWantReturn)
                                     : (m_edit->style() & ~(kMultiLine | kWantReturn)));
    return S_OK;
}

HRESULT CDTextBox::get_PasswordChar(BSTR* out) noexcept
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    QLineEdit* line = _line();
    // Without masking, and for a multi-line box, the answer is a null string with S_OK.
    if (!line || line->echoMode() != QLineEdit::Password)
        return S_OK;
    // Falls back to the style's own mask character when none was set, so the caller learns what is
    // really shown.
    const QChar shown =
        m_passwordChar.isNull() ? QChar(line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line))
                                : m_passwordChar;
    const char16_t text[] = {char16_t(shown.unicode()), 0};
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CDTextBox::put_PasswordChar(BSTR value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const std::u16string_view text = KvBstrView(value);
        // Takes the first character of a longer string, where Create accepts just a single one; an
        // empty string ends masking.
        _setPasswordChar(text.empty() ? QChar() : QChar(text[0]));
        return S_OK;
    });
}

HRESULT CDTextBox::get_ReadOnly(VARIANT_BOOL* out) noexcept
{
    return s_bool(out, m_edit && (m_edit->style() & kReadOnly));
}

HRESULT CDTextBox::put_ReadOnly(VARIANT_BOOL value) noexcept
{
    return KvComCall([&]() -> HRESULT {
        const bool on = value == VARIANT_TRUE;
        if (QLineEdit* line = _line())
            line->setReadOnly(on);
        else if (QPlainTextEdit* lines = _lines())
            lines->setReadOnly(on);
        // The getter reads this bit, so it must follow the widget's state.
        if (m_edit)
            m_edit->setStyle(on ? (m_edit->style() | kReadOnly) : (m_edit->style() & ~kReadOnly));
        return S_OK;
    });
}

HRESULT CDTextBox::SetOnTextChanged(IDispatch* handler) noexcept { return SetScriptHandler(m_onTextChanged, handler); }
