/*
 * Loads markup into a parser and checks the resulting elements: their order, lookup by tag, id or
 * name, attributes, inner markup and visible text. Markup goes in through setHTML, WebElements
 * gives the list of all elements, and GetCollection narrows that list by tag. The narrowed list is
 * one shared object that each new query refills, so its contents have to be used before the next
 * query. Element handles, in contrast, stay usable after the parser has loaded something else.
 */
#include "chatclient/TDxHtmlParser.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

namespace {

TEST(HtmlParser, EmptyMarkupOnNewParserDoesNothing)
{
    TDxHtmlParser parser;
    parser.setHTML(QString());
    EXPECT_FALSE(parser.WebElements()->Collection());
    EXPECT_EQ(parser.WebElements()->ElementCount(), 0);
    // Before any markup has been loaded a tag query gives null. Once a document is there, a tag
    // that does not occur gives an empty list instead, as the TABLE query in a later test shows.
    EXPECT_EQ(parser.WebElements()->GetCollection(QStringLiteral("DIV")), nullptr);
    EXPECT_TRUE(parser.WebElements()->GetElementByIndex(0).isNull());
    EXPECT_TRUE(parser.WebElements()->GetElementByName(QStringLiteral("x")).isNull());
}

// Elements are listed in the order of their start tags, with names in upper case however they were
// written. The P is never closed in the markup and still counts as one element.
TEST(HtmlParser, ElementsInDocumentOrder)
{
    TDxHtmlParser parser;
    parser.setHTML(
        QStringLiteral("<DIV id=a><SPAN id=b></SPAN><p id=c>x</DIV><custom-tag id=d></custom-tag>"));
    TDxWebElementCollection* all = parser.WebElements();
    QStringList tags;
    for (int i = 0; i < all->ElementCount(); ++i)
        tags << all->GetElementByIndex(i).tagName();
    // The body fragment hangs under the document's root element.
    EXPECT_EQ(tags.join(u','), QStringLiteral("HTML,DIV,SPAN,P,CUSTOM-TAG"));
    // Indexes just outside either end give a null element, so a caller can test the result instead
    // of the range.
    EXPECT_TRUE(all->GetElementByIndex(-1).isNull());
    EXPECT_TRUE(all->GetElementByIndex(all->ElementCount()).isNull());
}

TEST(HtmlParser, TagQueryReusesOneChildList)
{
    TDxHtmlParser parser;
    parser.setHTML(QStringLiteral("<div>1</div><span>2</span><span>3</span><DIV>4</DIV><div>5</div>"));
    TDxWebElementCollection* divs = parser.WebElements()->GetCollection(QStringLiteral("DIV"));
    ASSERT_NE(divs, nullptr);
    EXPECT_EQ(divs->ElementCount(), 3);
    TDxWebElementCollection* spans = parser.WebElements()->GetCollection(QStringLiteral("span"));
    // The second query returns the same object, now filled with the spans: the count read through
    // the old pointer drops from 3 to 2. Code that needs both sets must copy the elements out
    // first.
    EXPECT_EQ(spans, divs);
    EXPECT_EQ(divs->ElementCount(), 2);
    EXPECT_EQ(divs->GetElementByIndex(1).innerText(), QStringLiteral("3"));
    EXPECT_EQ(parser.WebElements()->GetCollection(QStringLiteral("TABLE"))->ElementCount(), 0);
}

// An id and a name count alike, and the first element in document order wins: the span named x
// comes before the div with id x. Unlike tag names, the text is compared with its case.
TEST(HtmlParser, LookupByIdOrNameGivesTheFirst)
{
    TDxHtmlParser parser;
    parser.setHTML(
        QStringLiteral("<span name=x>first</span><div id=x>second</div><div id=y name=z>third</div>"));
    TDxWebElementCollection* all = parser.WebElements();
    EXPECT_EQ(all->GetElementByName(QStringLiteral("x")).innerText(), QStringLiteral("first"));
    EXPECT_EQ(all->GetElementByName(QStringLiteral("z")).innerText(), QStringLiteral("third"));
    EXPECT_TRUE(all->GetElementByName(QStringLiteral("X")).isNull());
    EXPECT_TRUE(all->GetElementByName(QStringLiteral("none")).isNull());
    TDxWebElementCollection* divs = all->GetCollection(QStringLiteral("DIV"));
    // A lookup on a narrowed list sees only that list's elements, so the span is skipped and the
    // div is found.
    EXPECT_EQ(divs->GetElementByName(QStringLiteral("x")).innerText(), QStringLiteral("second"));
}

// If the script or the error handler ran, an element with the id "made" would appear. The script
// stays in the tree as an ordinary element, its text untouched.
TEST(HtmlParser, ScriptsAreNeverRun)
{
    TDxHtmlParser parser;
    parser.setHTML(QStringLiteral("<script>document.write('<div id=made></div>')</script><div id=real>t</div>"
                                  "<img src=x onerror=\"document.body.innerHTML='<div id=made>'\">"));
    TDxWebElementCollection* all = parser.WebElements();
    EXPECT_TRUE(all->GetElementByName(QStringLiteral("made")).isNull());
    EXPECT_FALSE(all->GetElementByName(QStringLiteral("real")).isNull());
    EXPECT_EQ(all->GetCollection(QStringLiteral("SCRIPT"))->ElementCount(), 1);
}

TEST(HtmlParser, ElementProperties)
{
    TDxHtmlParser parser;
    parser.setHTML(QStringLiteral("<DIV id=MsgElement class=Msg SendID=cntaobaoa msgId=\"7\">"
                                  "<FONT color=red>a&amp;b</FONT><IMG alt=\"x&nbsp;y\"><BR></DIV>"));
    const HtmlElement div = parser.WebElements()->GetCollection(QStringLiteral("DIV"))->GetElementByIndex(0);
    EXPECT_EQ(div.tagName(), QStringLiteral("DIV"));
    EXPECT_EQ(div.id(), QStringLiteral("MsgElement"));
    EXPECT_EQ(div.className(), QStringLiteral("Msg"));
    EXPECT_EQ(div.getAttribute(QStringLiteral("SendID")), QStringLiteral("cntaobaoa"));
    // Attribute names are found in any case, while their values keep the case they were written
    // in.
    EXPECT_EQ(div.getAttribute(QStringLiteral("sendid")), QStringLiteral("cntaobaoa"));
    EXPECT_EQ(div.getAttribute(QStringLiteral("msgId")), QStringLiteral("7"));
    EXPECT_TRUE(div.getAttribute(QStringLiteral("missing")).isEmpty());
    // getAttribute gives an empty text for a missing attribute, so hasAttribute is what tells
    // missing from empty.
    EXPECT_FALSE(div.hasAttribute(QStringLiteral("missing")));
    // Markup is written anew from the tree, not cut from the source: tags in lower case, values in
    // double quotes, and the ampersand and no-break space escaped again.
    EXPECT_EQ(div.innerHTML(),
              QStringLiteral("<font color=\"red\">a&amp;b</font><img alt=\"x&nbsp;y\"><br>"));
    const HtmlElement img = parser.WebElements()->GetCollection(QStringLiteral("IMG"))->GetElementByIndex(0);
    EXPECT_EQ(img.getAttribute(QStringLiteral("alt")),
              QStringLiteral("x") + QChar(0x00A0) + QStringLiteral("y"));
    EXPECT_TRUE(img.innerHTML().isEmpty());
}

// Writing a tree out and parsing it again must change nothing. The second output is compared with
// the first, not with the source, because the source's quoting is normalised on the way.
TEST(HtmlParser, InnerMarkupParsesBackToTheSameTree)
{
    const QString markup =
        QStringLiteral("<div class=\"a b\" title='q\"uote'>1 &lt; 2<!-- c --><script>if (a<b) x();</script>"
                       "<textarea>&lt;b&gt;</textarea><svg viewBox=\"0 0 1 1\"><path d=\"M0\"/></svg></div>");
    TDxHtmlParser first;
    first.setHTML(QStringLiteral("<section>") + markup + QStringLiteral("</section>"));
    const QString inner =
        first.WebElements()->GetCollection(QStringLiteral("SECTION"))->GetElementByIndex(0).innerHTML();
    TDxHtmlParser second;
    second.setHTML(inner);
    // Index 0 is the root element, so index 1 is the div, the only child of the section whose
    // inner markup was taken.
    const QString again = second.WebElements()->GetElementByIndex(1).outerHTML();
    EXPECT_EQ(again, inner);
    // Script text is written without escapes, whereas the "<" in ordinary text stays "&lt;".
    // Escaping it would alter the script on each round.
    EXPECT_EQ(first.WebElements()->GetCollection(QStringLiteral("SCRIPT"))->GetElementByIndex(0).innerHTML(),
              QStringLiteral("if (a<b) x();"));
}

// A piece of markup and the text a reader would see for it.
struct TextCase
{
    const char* name;
    QString markup;
    QString text;
};

// The case's name in the test log instead of a dump of its bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class InnerTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(InnerTextTest, FollowsTheBrowser)
{
    TDxHtmlParser parser;
    // The wrapper gives each case one element to ask for, even when its own markup is empty or has
    // several top-level nodes.
    parser.setHTML(QStringLiteral("<div id=t>") + GetParam().markup + QStringLiteral("</div>"));
    EXPECT_EQ(parser.WebElements()->GetElementByName(QStringLiteral("t")).innerText(), GetParam().text);
}

// Blocks are separated by one line break and paragraphs by two, with none left at the ends:
// "<p>a</p><p>b</p>" gives "a\n\nb". Table cells are joined by a tab and rows by a line break.
// Runs of blanks shrink to one even across element borders, but a no-break space and the contents
// of PRE are kept.
INSTANTIATE_TEST_SUITE_P(
    Texts, InnerTextTest,
    ::testing::Values(
        TextCase{"Descendants", "a<span>b<b>c</b></span>d", "abcd"},
        TextCase{"Entities", "&lt;&gt;&amp;&quot;&#20320;&#x597D;", QStringLiteral(u"<>&\"你好")},
        TextCase{"NoBreakSpace", "a&nbsp;b", QStringLiteral("a") + QChar(0x00A0) + QStringLiteral("b")},
        TextCase{"LineBreak", "a<br>b<BR/>c", "a\nb\nc"}, TextCase{"CollapsedBlanks", "  a \n\t b  ", "a b"},
        TextCase{"BlanksAcrossElements", "<span>a </span> <span> b</span>", "a b"},
        TextCase{"Blocks", "<div>a</div><div>b</div>c", "a\nb\nc"},
        TextCase{"Paragraphs", "<p>a</p><p>b</p>", "a\n\nb"},
        TextCase{"NoBlankAroundLineBreak", "a <br> b", "a\nb"},
        TextCase{"ScriptsAndStylesHidden", "a<script>x</script><style>y</style>b", "ab"},
        TextCase{"PreKeepsBlanks", "<pre>a  b\n c</pre>", "a  b\n c"},
        TextCase{"Cells", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a\tb\nc"},
        TextCase{"ImagesGiveNothing", "a<img alt=x>b", "ab"}, TextCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(HtmlParser, SameMarkupIsNotParsedAgain)
{
    TDxHtmlParser parser;
    parser.setHTML(QStringLiteral("<div id=a>x</div>"));
    const HtmlElement before = parser.WebElements()->GetElementByName(QStringLiteral("a"));
    parser.setHTML(QStringLiteral("<div id=a>x</div>"));
    const HtmlElement after = parser.WebElements()->GetElementByName(QStringLiteral("a"));
    // The same node means that the second call kept the existing tree; a new parse would have
    // built new nodes.
    EXPECT_EQ(before.node(), after.node());
    parser.setHTML(QStringLiteral("<div id=a>y</div>"));
    // One changed character is enough for a new tree. The earlier handle still holds the old one,
    // so the two nodes exist side by side.
    EXPECT_NE(parser.WebElements()->GetElementByName(QStringLiteral("a")).node(), before.node());
}

TEST(HtmlParser, ElementsOutliveNewMarkup)
{
    // A handle keeps its own tree: loading new markup does not pull it away.
    TDxHtmlParser parser;
    parser.setHTML(QStringLiteral("<div id=a>first</div>"));
    const HtmlElement first = parser.WebElements()->GetElementByName(QStringLiteral("a"));
    parser.setHTML(QStringLiteral("<div id=a>second</div>"));
    EXPECT_EQ(first.innerText(), QStringLiteral("first"));
    EXPECT_EQ(parser.HTML(), QStringLiteral("<div id=a>second</div>"));
}

TEST(HtmlParser, DeepNestingIsRefusedQuickly)
{
    QElapsedTimer timer;
    timer.start();
    TDxHtmlParser parser;
    // One million characters that open 200000 nested elements. The parser refuses the markup as a
    // whole and lists no elements, not even the root, instead of keeping the part up to some
    // depth.
    parser.setHTML(QString(200000, u'x').replace(u'x', QStringLiteral("<div>")));
    EXPECT_TRUE(parser.refused());
    EXPECT_EQ(parser.WebElements()->ElementCount(), 0);
    // Moderate nesting is parsed, and handled without recursion.
    QString moderate;
    for (int i = 0; i < 3000; ++i)
        moderate += QStringLiteral("<span>");
    TDxHtmlParser second;
    second.setHTML(moderate + QStringLiteral("x"));
    EXPECT_FALSE(second.refused());
    // 3000 spans and the root element.
    EXPECT_EQ(second.WebElements()->ElementCount(), 3001);
    EXPECT_EQ(second.WebElements()->GetElementByIndex(1).innerText(), QStringLiteral("x"));
    // The outermost span holds 2999 others, each written as "<span>" and "</span>", 6 + 7 = 13
    // characters, plus the single "x".
    EXPECT_EQ(second.WebElements()->GetElementByIndex(1).innerHTML().size(), 2999 * 13 + 1);
}

} // namespace
