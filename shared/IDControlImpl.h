// IDControlImpl: the common state and default behaviour of every dialog
// control (the IDControl contract), compiled into each control library. A
// control class derives from CComObjectRoot, its coclass and
// IDControlImpl<IItsInterface>, reads its element with ReadDescriptor in its
// Create, and overrides the members its kind needs. InheritDockedSize gives a
// docked control without a size its parent's. User-interface thread only.
//
// Choices for this system:
// - The control's window is a QWidget held through QPointer (a window that Qt
//   destroyed reads as none); `element` is that widget's window handle in the
//   handle table, never a pointer, and a script cannot set it.
// - put `focused` gives the focus only for a true value; false does nothing.
// - The message font is the application's font.
#pragma once

#include <framework/dialogs/PaneronLib.h>
#include <framework/vocabra/IVocabra.h>

#include <HandleTable.h>
#include <TextConv.h>
#include <com/ComObject.h>
#include <xml/XmlDocument.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// The element behind a descriptor argument; null when it is none.
inline XmlNode KvDescriptorNode(IDispatch* descriptor)
{
    XmlNode node;
    if (!descriptor)
        return node;
    CComPtr<IDialogElement> element;
    if (SUCCEEDED(descriptor->QueryInterface(IID_IDialogElement, reinterpret_cast<void**>(&element.p))) && element)
        element->GetNode(&node);
    return node;
}

// "Dock" words: none, fill, top, bottom, left, right (lower-cased); others: nullopt-like false.
inline bool KvParseDockWord(CString word, tagEDockStyle& dock)
{
    if (word.GetLength() > 1)
        word.MakeLower();
    static const std::pair<const char*, tagEDockStyle> kWords[] = {{"none", DockNone}, {"fill", DockFill},
                                                                   {"top", DockTop},   {"bottom", DockBottom},
                                                                   {"left", DockLeft}, {"right", DockRight}};
    for (const auto& [text, value] : kWords)
        if (word == text) {
            dock = value;
            return true;
        }
    return false;
}

// A docked control without width (top, bottom, fill) or height (left, right,
// fill) gets its parent's, when the parent has one. Only stored values change.
inline void InheritDockedSize(IDControl* control, tagEDockStyle dock)
{
    if (!control)
        return;
    CComPtr<IDControl> parent;
    if (control->get_parent(&parent) != S_OK || !parent)
        return;
    int width = -1, height = -1, parentWidth = -1, parentHeight = -1;
    control->get_width(&width);
    control->get_height(&height);
    parent->get_width(&parentWidth);
    parent->get_height(&parentHeight);
    if ((dock == DockBottom || dock == DockFill || dock == DockTop) && width < 0 && parentWidth >= 0)
        control->put_width(parentWidth);
    if ((dock == DockFill || dock == DockLeft || dock == DockRight) && height < 0 && parentHeight >= 0)
        control->put_height(parentHeight);
}

// The rectangle a control's window takes: no negative edge or size, and
// none beyond the largest a widget can have, so a descriptor's extreme
// numbers never overflow the rectangle's right or bottom edge.
inline QRect KvWindowRect(int left, int top, int width, int height)
{
    const auto fit = [](int value) { return std::clamp(value, 0, QWIDGETSIZE_MAX); };
    return QRect(fit(left), fit(top), fit(width), fit(height));
}

template <class T>
class IDControlImpl : public IDispatchImpl<T> {
public:
    using ScriptEventHandler = CComPtr<IDispatch>;

    IDControlImpl() : m_name(u"") {}
    virtual ~IDControlImpl()
    {
        m_children.clear(); // dropped without CleanUp
        if (m_childrenCollection)
            m_childrenCollection->RemoveAll();
        m_childrenCollection = nullptr;
        m_engine = nullptr;
        m_script = nullptr;
    }
    IDControlImpl(const IDControlImpl&) = delete;
    IDControlImpl& operator=(const IDControlImpl&) = delete;

    // ---- IDControl
    HRESULT get_name(BSTR* out) noexcept override { return s_copy(m_name, out); }
    HRESULT get_element(LONG_PTR* out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = m_window ? LONG_PTR(CHandleTable::instance().windowHandle(m_window)) : 0;
        return S_OK;
    }
    HRESULT put_element(LONG_PTR) noexcept override { return E_ACCESSDENIED; }
    HRESULT get_enabled(VARIANT_BOOL* out) noexcept override
    {
        return s_bool(out, m_window ? m_window->isEnabled() : true);
    }
    HRESULT put_enabled(VARIANT_BOOL value) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!m_window)
                return S_OK;
            const bool hadFocus = m_window->hasFocus();
            m_window->setEnabled(value != 0);
            if (hadFocus && value == 0) {
                CComPtr<IDControl> ancestor = m_parent;
                while (ancestor) {
                    CComBSTR type;
                    ancestor->get_type(&type);
                    if (KvBstrView(type) == u"Form") {
                        ancestor->put_focused(VARIANT_TRUE);
                        break;
                    }
                    CComPtr<IDControl> up;
                    if (ancestor->get_parent(&up) != S_OK)
                        break;
                    ancestor = up;
                }
            }
            return S_OK;
        });
    }
    HRESULT get_type(BSTR* out) noexcept override { return s_copy(m_type, out); }
    HRESULT get_text(BSTR* out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_window)
            return S_FALSE;
        return KvComCall([&]() -> HRESULT {
            *out = KvBstrFromUtf8(_windowText());
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT put_text(BSTR value) noexcept override
    {
        if (!m_window)
            return S_FALSE;
        return KvComCall([&]() -> HRESULT {
            _setWindowText(KvBstrToUtf8(value));
            return S_OK;
        });
    }
    HRESULT Create(IDispatch*, IDControl*, int, VARIANT_BOOL* result) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            CreateCommonStep(result);
            return S_OK;
        });
    }
    HRESULT SetEngine(IDispatch* scriptEngine) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!m_engine && scriptEngine) {
                CComPtr<IDEngine> engine;
                if (SUCCEEDED(scriptEngine->QueryInterface(IID_IDEngine, reinterpret_cast<void**>(&engine.p))))
                    m_engine = engine;
            }
            if (!m_script && m_engine) {
                CComPtr<IDispatch> global;
                if (m_engine->GetScriptEngine(&global) == S_OK && global)
                    global->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&m_script.p));
            }
            return S_OK;
        });
    }
    HRESULT get_parent(IDControl** out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = m_parent;
        if (!m_parent)
            return S_FALSE;
        m_parent->AddRef();
        return S_OK;
    }
    HRESULT OnClick() noexcept override { return S_OK; }
    HRESULT get_visible(VARIANT_BOOL* out) noexcept override
    {
        return s_bool(out, m_window && !m_window->isHidden());
    }
    HRESULT put_visible(VARIANT_BOOL value) noexcept override
    {
        if (m_window)
            m_window->setVisible(value != 0);
        return S_OK;
    }
    HRESULT get_dock(tagEDockStyle* out) noexcept override { return s_value(out, m_dock); }
    HRESULT put_dock(tagEDockStyle value) noexcept override
    {
        m_dock = value;
        return S_OK;
    }
    HRESULT Pack(VARIANT_BOOL bResize) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (bResize == VARIANT_TRUE && m_window) {
                m_window->setGeometry(KvWindowRect(m_left, m_top, PackWidth(), PackHeight()));
                m_window->update();
            }
            for (const CComPtr<IDControl>& child : m_children)
                child->Pack(bResize);
            return S_OK;
        });
    }
    HRESULT AddControl(IDControl* child) noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (!child)
                return E_POINTER;
            m_children.emplace_back(child);
            if (m_childrenCollection) {
                CComPtr<IDispatch> dispatch;
                child->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch.p));
                CComVariant item(dispatch.p);
                m_childrenCollection->AddItem(item);
            }
            return S_OK;
        });
    }
    HRESULT get_tag(BSTR* out) noexcept override { return s_copy(m_tag, out); }
    HRESULT put_tag(BSTR value) noexcept override
    {
        if (!value)
            return E_POINTER;
        m_tag = value;
        return S_OK;
    }
    HRESULT get_focused(VARIANT_BOOL* out) noexcept override
    {
        return s_bool(out, m_window && QApplication::focusWidget() == m_window.data());
    }
    HRESULT put_focused(VARIANT_BOOL value) noexcept override
    {
        if (m_window && value != 0)
            m_window->setFocus(Qt::OtherFocusReason);
        return S_OK;
    }
    HRESULT get_tabStop(VARIANT_BOOL* out) noexcept override
    {
        return s_bool(out, m_window && (m_window->focusPolicy() & Qt::TabFocus));
    }
    HRESULT put_tabStop(VARIANT_BOOL value) noexcept override
    {
        if (m_window)
            m_window->setFocusPolicy(value == VARIANT_TRUE ? Qt::StrongFocus : Qt::NoFocus);
        return S_OK;
    }
    HRESULT get_left(int* out) noexcept override { return s_value(out, m_left); }
    HRESULT put_left(int value) noexcept override { return s_store(m_left, value); }
    HRESULT get_top(int* out) noexcept override { return s_value(out, m_top); }
    HRESULT put_top(int value) noexcept override { return s_store(m_top, value); }
    HRESULT get_right(int* out) noexcept override { return s_value(out, m_right); }
    HRESULT put_right(int value) noexcept override { return s_store(m_right, value); }
    HRESULT get_bottom(int* out) noexcept override { return s_value(out, m_bottom); }
    HRESULT put_bottom(int value) noexcept override { return s_store(m_bottom, value); }
    HRESULT get_width(int* out) noexcept override { return s_value(out, m_width); }
    HRESULT put_width(int value) noexcept override { return s_store(m_width, value); }
    HRESULT get_height(int* out) noexcept override { return s_value(out, m_height); }
    HRESULT put_height(int value) noexcept override { return s_store(m_height, value); }
    HRESULT get_tabIndex(int* out) noexcept override { return s_value(out, m_tabIndex); }
    HRESULT put_tabIndex(int value) noexcept override
    {
        if (!m_window || value == m_tabIndex)
            return S_OK;
        m_tabIndex = value;
        // last in its siblings' tab chain: indexes are handed out in creation order
        if (QWidget* parent = m_window->parentWidget()) {
            QWidget* last = nullptr;
            for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (sibling != m_window && (sibling->focusPolicy() & Qt::TabFocus))
                    last = sibling;
            if (last)
                QWidget::setTabOrder(last, m_window);
        }
        return S_OK;
    }
    HRESULT BindEvents(IDispatch*) noexcept override { return S_OK; }
    HRESULT SetRect(int left, int top, int right, int bottom) noexcept override
    {
        if (left < 0 || top < 0 || right < 0 || bottom < 0)
            return S_OK;
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
        m_width = right - left;
        m_height = bottom - top;
        return S_OK;
    }
    HRESULT SetSize(int width, int height) noexcept override
    {
        m_width = width;
        m_height = height;
        return S_OK;
    }
    HRESULT UpdateTheme() noexcept override
    {
        for (const CComPtr<IDControl>& child : m_children)
            child->UpdateTheme();
        return S_OK;
    }
    HRESULT get_children(IDispatch** out) noexcept override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_childrenCollection)
            return S_FALSE;
        return m_childrenCollection->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(out));
    }
    HRESULT CleanUp() noexcept override
    {
        return KvComCall([&]() -> HRESULT {
            if (m_childrenCollection) {
                m_childrenCollection->RemoveAll();
                m_childrenCollection = nullptr;
            }
            std::vector<CComPtr<IDControl>> children;
            children.swap(m_children);
            for (CComPtr<IDControl>& child : children) {
                child->CleanUp();
                child = nullptr;
            }
            m_script = nullptr;
            m_engine = nullptr;
            return S_OK;
        });
    }
    HRESULT OnCommand(UINT, VARIANT_BOOL* pbHandled) noexcept override
    {
        if (pbHandled)
            *pbHandled = VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_noIntegralHeight(VARIANT_BOOL* out) noexcept override { return s_bool(out, m_integralHeight == 0); }
    HRESULT put_noIntegralHeight(VARIANT_BOOL value) noexcept override
    {
        m_integralHeight = value ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT get_noIntegralWidth(VARIANT_BOOL* out) noexcept override { return s_bool(out, m_integralWidth == 0); }
    HRESULT put_noIntegralWidth(VARIANT_BOOL value) noexcept override
    {
        m_integralWidth = value ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
    }
    HRESULT OnNotify(UINT, UINT*, VARIANT_BOOL* pbHandled) noexcept override
    {
        if (pbHandled)
            *pbHandled = VARIANT_FALSE;
        return S_OK;
    }

    // ---- support for control classes

    // The first step of every Create: result false, and the children
    // collection made through the engine's object loader (silently absent when
    // that fails).
    void CreateCommonStep(VARIANT_BOOL* result)
    {
        if (result)
            *result = VARIANT_FALSE;
        if (!m_engine || m_childrenCollection)
            return;
        CComPtr<IDispatch> loaderDispatch;
        if (m_engine->get_objectLoader(&loaderDispatch) != S_OK || !loaderDispatch)
            return;
        CComPtr<IDispatch> created = CreateThroughLoader(loaderDispatch, kPaneronModule, u"Paneron.ControlItems");
        if (created)
            created->QueryInterface(IID_IControlItems, reinterpret_cast<void**>(&m_childrenCollection.p));
    }

    // An object of a module through the loader's script method CreateObject.
    static CComPtr<IDispatch> CreateThroughLoader(IDispatch* loader, const char16_t* module, const char16_t* object)
    {
        CComPtr<IDispatch> result;
        if (!loader)
            return result;
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"CreateObject")};
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(loader->GetIDsOfNames(IID_NULL, names, 1, 0, &id)))
            return result;
        CComVariant args[2] = {CComVariant(object), CComVariant(module)}; // reversed
        DISPPARAMS params{args, nullptr, 2, 0};
        CComVariant answer;
        if (SUCCEEDED(loader->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &answer, nullptr, nullptr)) &&
            answer.vt == VT_DISPATCH && answer.pdispVal)
            result = answer.pdispVal;
        return result;
    }

    static bool AttributeOf(const XmlNode& element, const char* name, CString& value)
    {
        if (!element || !element.hasAttribute(name))
            return false;
        value = element.getAttribute(name);
        return true;
    }
    bool GetIntAttribute(const XmlNode& element, const char* name, int& out, int defaultValue)
    {
        CString text;
        if (!AttributeOf(element, name, text)) {
            out = defaultValue;
            return false;
        }
        out = int(std::strtol(text.GetString(), nullptr, 10)); // leading blanks, sign, digits; else 0
        return true;
    }
    bool GetBoolAttribute(const XmlNode& element, const char* name, bool& out, bool defaultValue)
    {
        CString text;
        if (!AttributeOf(element, name, text)) {
            out = defaultValue;
            return false;
        }
        out = text.CompareNoCase("false") != 0;
        return true;
    }
    bool GetStringAttribute(const XmlNode& element, const char* name, CComBSTR& out, const char* defaultValue,
                            bool translate)
    {
        CString text;
        const bool present = AttributeOf(element, name, text);
        if (!present)
            text = defaultValue;
        out = TranslateText(text, translate);
        return present;
    }
    // The text, or its translation through the engine's string table.
    CComBSTR TranslateText(const CString& text, bool translate)
    {
        CComBSTR plain(text.GetString());
        if (!translate || !m_engine)
            return plain;
        CComPtr<IDispatch> tableDispatch;
        CComPtr<IVocabra> table;
        if (m_engine->get_vocabra(&tableDispatch) != S_OK || !tableDispatch ||
            FAILED(tableDispatch->QueryInterface(IID_IVocabra, reinterpret_cast<void**>(&table.p))) || !table)
            return plain;
        CComBSTR translated;
        if (table->getString(plain, &translated) == S_OK && translated)
            return translated;
        return plain;
    }
    void ApplyMessageFont(QWidget* window)
    {
        if (window)
            window->setFont(QApplication::font());
    }

    // Reads the common attributes of the element into the state; true.
    bool ReadDescriptor(const XmlNode& element)
    {
        GetStringAttribute(element, "Name", m_name, "", true);
        m_type = CComBSTR(element.nodeName().GetString());
        bool flag = true;
        GetBoolAttribute(element, "Enabled", flag, true);
        m_enabledAttr = flag;
        GetBoolAttribute(element, "Visible", flag, true);
        m_visibleAttr = flag;
        GetBoolAttribute(element, "TabStop", flag, true);
        m_tabStopAttr = flag;
        GetBoolAttribute(element, "Focused", flag, false);
        m_focusedAttr = flag;
        GetIntAttribute(element, "Left", m_left, -1);
        GetIntAttribute(element, "Width", m_width, -1);
        GetIntAttribute(element, "Top", m_top, -1);
        GetIntAttribute(element, "Height", m_height, -1);
        GetIntAttribute(element, "Right", m_right, -1);
        GetIntAttribute(element, "Bottom", m_bottom, -1);
        GetIntAttribute(element, "TabIndex", m_tabIndex, -1);
        GetStringAttribute(element, "Text", m_text, "", true);
        GetStringAttribute(element, "Tag", m_tag, "", true);
        CComBSTR dock;
        GetStringAttribute(element, "Dock", dock, "none", false);
        KvParseDockWord(KvBstrToUtf8(dock).c_str(), m_dock);
        GetBoolAttribute(element, "NoIntegralWidth", flag, false);
        if (flag)
            m_integralWidth = VARIANT_FALSE;
        GetBoolAttribute(element, "NoIntegralHeight", flag, false);
        if (flag)
            m_integralHeight = VARIANT_FALSE;
        if (m_left != -1 && m_right != -1 && m_width == -1)
            m_width = m_right - m_left;
        if (m_top != -1 && m_bottom != -1 && m_height == -1)
            m_height = m_bottom - m_top;
        if (m_left != -1 && m_width != -1 && m_right == -1)
            m_right = m_left + m_width;
        if (m_top != -1 && m_height != -1 && m_bottom == -1)
            m_bottom = m_top + m_height;
        if (m_dock != DockNone) {
            m_integralWidth = VARIANT_TRUE;
            m_integralHeight = VARIANT_TRUE;
        }
        return true;
    }

    // How a control's auto size follows what its descriptor gave (ReadAutoSize).
    struct AutoSizeRule {
        // a side marked NoIntegralWidth / NoIntegralHeight keeps the size it is given, even none
        bool onlyIntegralSides = false;
        // a docked side takes its parent's size (ApplyDockRule) instead of measuring itself
        bool dockedSidesFollowTheParent = true;
    };
    // The sides the control measures itself (from its text, items or font):
    // those its descriptor gave no size (Width / Height, or the pair around
    // them, left at -1), as the rule has it. After ReadDescriptor.
    void ReadAutoSize(bool& autoWidth, bool& autoHeight, AutoSizeRule rule) const
    {
        autoWidth = m_width == -1 && (!rule.onlyIntegralSides || m_integralWidth);
        autoHeight = m_height == -1 && (!rule.onlyIntegralSides || m_integralHeight);
        if (rule.dockedSidesFollowTheParent)
            ApplyDockRule(m_dock, autoWidth, autoHeight);
    }
    // Top and bottom clear the auto width, left and right the auto height, fill both.
    static void ApplyDockRule(tagEDockStyle dock, bool& autoWidth, bool& autoHeight)
    {
        if (dock == DockTop || dock == DockBottom || dock == DockFill)
            autoWidth = false;
        if (dock == DockLeft || dock == DockRight || dock == DockFill)
            autoHeight = false;
    }

    // Binds the script function the element's attribute `eventName` names
    // into slot; a name the script does not define leaves the slot as it was.
    void BindScriptHandler(const XmlNode& element, const char* eventName, ScriptEventHandler& slot)
    {
        if (!m_script)
            return;
        CString function;
        if (!AttributeOf(element, eventName, function) || function.IsEmpty())
            return;
        CComBSTR name(function.GetString());
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(m_script->GetDispID(name, 0, &id)))
            return;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        CComVariant value;
        if (SUCCEEDED(m_script->InvokeEx(id, 1024, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)) &&
            value.vt == VT_DISPATCH && value.pdispVal)
            slot = value.pdispVal;
    }
    // Replaces a handler (SetOn<Event>); null unbinds.
    static HRESULT SetScriptHandler(ScriptEventHandler& slot, IDispatch* handler)
    {
        if (slot.p != handler)
            slot = handler;
        return S_OK;
    }
    // Calls the handler with this control as `this` and the event's values in
    // declaration order; S_FALSE with an empty slot.
    HRESULT FireScriptEvent(const ScriptEventHandler& slot, std::initializer_list<CComVariant> values,
                            VARIANT* result = nullptr)
    {
        if (!slot)
            return S_FALSE;
        std::vector<VARIANT> args(values.size() + 1);
        CComPtr<IDispatch> self;
        static_cast<T*>(this)->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&self.p));
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = self;
        std::size_t i = values.size();
        for (const CComVariant& v : values)
            args[i--] = v; // borrowed, last value first
        DISPID named[] = {DISPID_THIS};
        DISPPARAMS params{args.data(), named, UINT(args.size()), 1};
        return slot->Invoke(DISPID_VALUE, IID_NULL, 1024, DISPATCH_METHOD, &params, result, nullptr, nullptr);
    }

    // The width and height a Pack(true) gives the window.
    int PackWidth() const { return m_width != -1 ? m_width : m_right - m_left; }
    int PackHeight() const { return m_height != -1 ? m_height : m_bottom - m_top; }

    // The window's text; a class whose window keeps text elsewhere overrides these.
    virtual std::string _windowText() const { return m_window ? fromQString(m_window->windowTitle()) : std::string(); }
    virtual void _setWindowText(const std::string& text)
    {
        if (m_window)
            m_window->setWindowTitle(toQString(text));
    }

protected:
    static HRESULT s_copy(const CComBSTR& value, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = value.Copy();
        return (*out || !value) ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT s_bool(VARIANT_BOOL* out, bool value)
    {
        if (!out)
            return E_POINTER;
        *out = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    template <class V>
    static HRESULT s_value(V* out, V value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }
    static HRESULT s_store(int& field, int value)
    {
        field = value;
        return S_OK;
    }

public:
    QPointer<QWidget> m_window;     // the control's window (the value of `element`)
    CComPtr<IDispatchEx> m_script;  // the script's global object, to find bound functions
    CComPtr<IDEngine> m_engine;     // the engine that created the control
    CComBSTR m_type;
    IDControl* m_parent = nullptr;  // not counted: the parent holds this control
    std::vector<CComPtr<IDControl>> m_children;
    CComPtr<IControlItems> m_childrenCollection; // the same children for scripts
    int m_left = -1, m_right = -1, m_top = -1, m_bottom = -1;
    int m_width = -1, m_height = -1;
    tagEDockStyle m_dock = DockNone;
    bool m_visibleAttr = true, m_enabledAttr = true;
    bool m_focusedAttr = false, m_tabStopAttr = false;
    VARIANT_BOOL m_integralWidth = VARIANT_TRUE, m_integralHeight = VARIANT_TRUE;
    int m_tabIndex = -1;
    CComBSTR m_text;
    CComBSTR m_name;
    CComBSTR m_tag;
};
