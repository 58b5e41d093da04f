// The JScript compatibility pre-pass: handler renaming, directive lines,
// text it must leave alone, and that every line stays where it was.
#include <script/ScriptPrepass.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One row of the table: source goes through the pre-pass and must come out as expected, with the
// handlers found listed in source order. An empty list means that nothing may be taken for a
// handler.
struct PrepassCase {
    const char16_t* name;
    const char16_t* source;
    const char16_t* expected;
    std::vector<ScriptEventHandler> handlers;
};

// Counts line breaks and not lines: text without a final newline counts one less than its lines.
// That is enough here, since only equality matters.
std::size_t s_lines(std::u16string_view text) { return std::size_t(std::count(text.begin(), text.end(), u'\n')); }

TEST(ScriptPrepassTest, RewritesHandlersAndDirectivesKeepingLines)
{
    // Since $$ is as long as ::, a tight name keeps its length. With spaces, "item :: ev" has 10
    // characters and "item$$ev" 8, so two spaces follow to keep the parameters in their column. A
    // newline inside the name moves behind it, and the handler's line is the zero-based line where
    // it starts. Directive lines lose their text but keep their newline.
    const PrepassCase cases[] = {
        {u"plain code is untouched", u"var a = 1;\nfunction f(x) { return x; }\n", u"var a = 1;\nfunction f(x) { return x; }\n", {}},
        {u"binder handler", u"function Btn_sfx::OnClick(a,b)\n{\n\treturn f(a,b);\n}\n",
         u"function Btn_sfx$$OnClick(a,b)\n{\n\treturn f(a,b);\n}\n", {{u"Btn_sfx", u"OnClick", u"Btn_sfx$$OnClick", 0}}},
        {u"spaces around the colons keep the columns after the name", u"x;\nfunction  item :: ev (a) {}",
         u"x;\nfunction  item$$ev   (a) {}", {{u"item", u"ev", u"item$$ev", 1}}},
        {u"a newline inside the name keeps the line count", u"function item\n::ev(a) {}\nbad",
         u"function item$$ev\n(a) {}\nbad", {{u"item", u"ev", u"item$$ev", 0}}},
        {u"directive lines are blanked", u"@cc_on\n@set @standalone=true;\nvar x;\n  @set @y = 1\n", u"\n\nvar x;\n\n", {}},
        {u"a name merely starting like a directive stays", u"@cc_onx\n", u"@cc_onx\n", {}},
        {u"strings are not code", u"var s = \"function a::b(\";\nvar t = 'function c::d('\n",
         u"var s = \"function a::b(\";\nvar t = 'function c::d('\n", {}},
        {u"comments are not code", u"// function a::b()\n/* function c::d(\n*/ function e::f(){}",
         u"// function a::b()\n/* function c::d(\n*/ function e$$f(){}", {{u"e", u"f", u"e$$f", 2}}},
        {u"regular expressions are not code", u"var r = /function a::b(/; x = 4 / 2; function c::d(){}",
         u"var r = /function a::b(/; x = 4 / 2; function c$$d(){}", {{u"c", u"d", u"c$$d", 0}}},
        {u"a label or a ternary is no handler", u"a ? b : c;\nfunction g() {}\nfoo: while(0){}", u"a ? b : c;\nfunction g() {}\nfoo: while(0){}", {}},
        {u"two handlers of one item", u"function o::A(){}\nfunction o::B(x){}",
         u"function o$$A(){}\nfunction o$$B(x){}", {{u"o", u"A", u"o$$A", 0}, {u"o", u"B", u"o$$B", 1}}},
        {u"an identifier ending in function is no keyword", u"myfunction a::b(", u"myfunction a::b(", {}},
    };
    for (const PrepassCase& c : cases) {
        // The names are plain ASCII, so narrowing each character one by one loses nothing.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const ScriptPrepassResult r = prepareJScriptText(c.source);
        EXPECT_TRUE(r.text == c.expected);
        // Checked apart from the text, so a row whose expected text itself shifted the lines would
        // fail too.
        EXPECT_EQ(s_lines(r.text), s_lines(c.source));
        // Fatal on a mismatch, because the loop indexes r.handlers by the expected count.
        ASSERT_EQ(r.handlers.size(), c.handlers.size());
        for (std::size_t i = 0; i < c.handlers.size(); ++i) {
            EXPECT_TRUE(r.handlers[i].item == c.handlers[i].item);
            EXPECT_TRUE(r.handlers[i].event == c.handlers[i].event);
            EXPECT_TRUE(r.handlers[i].function == c.handlers[i].function);
            EXPECT_EQ(r.handlers[i].line, c.handlers[i].line);
        }
    }
}

} // namespace
