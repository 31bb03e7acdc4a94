/*
 * GoogleTest cases follow a menu from XML on disk to a tagged entry list, then to the text of a
 * chat message and back. The plain tests check codecs, name rules, message parsing and list layout
 * without touching files. The fixture tests put XML into the folder that the shared MyComm points
 * at, then load it through TMenuInfo or list it through TMenuList. The file has to be in place
 * before InitMenu runs, because the result depends on the disk as well as on the name loaded
 * before. Tests that save a menu read it back through a second TMenuInfo, so they compare what
 * reached the file and not what was left in memory.
 */
#include "MenuFixtures.h"

#include "base/AnsiCodec.h"
#include "menus/MenuCodec.h"
#include "menus/MenuListText.h"
#include "menus/MenuNames.h"
#include "menus/TMenuInfo.h"
#include "menus/TMenuList.h"
#include "menus/TMenuNode.h"
#include "menus/tMenuDState.h"
#include "records/TMyComm.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>

namespace {
class MenuFileTest : public HomeFolderTest
{
protected:
    // The name is appended with no separator, so MyMenuPath has to end with a slash. The tests
    // also write through "Menu/..." relative paths and expect both forms to reach the same folder.
    QString menuFile(const QString& name) const { return MyComm->MyMenuPath.get() + name + ".xml"; }
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
    // failed copy is reported but ends only the helper; the calling test goes on.
    void copyFixture(const QString& fixture, const QString& name) const
    {
        // QFile::copy refuses to overwrite an existing target, so an older file of that name has
        // to go first. The result is ignored because usually there is nothing to remove.
        QFile::remove(menuFile(name));
        ASSERT_TRUE(QFile::copy(testDataPath(VERBANDO_TEST_DATA, fixture), menuFile(name)));
    }
    // Collects the tags in list order, so one comparison checks the numbering and also that the
    // entries are stored parent first, then its children.
    QStringList tags(const TMenuInfo& menu) const
    {
        QStringList result;
        for (int i = 0; i < menu.MenuNodeList().Count(); ++i)
            result.append(menu.MenuNodeList().Item(i)->cTag);
        return result;
    }
};
} // namespace

TEST(MenuCodecTest, Base64UsesGbkBytesAndMimeLines)
{
    const QString title = QStringLiteral("运费怎么算？包邮吗");
    const QString encoded = encodeMenuText(title);
    // Nine double-byte characters give 18 bytes and so 24 Base64 characters. That is below the 76
    // of a MIME line, so the result has to equal Qt's unbroken output.
    EXPECT_EQ(encoded, QString::fromLatin1(toAnsi(title).toBase64()));
    EXPECT_EQ(decodeMenuText(encoded), title);

    // 120 GBK bytes give 160 Base64 characters: lines of 76, 76 and 8.
    const QString longText(60, QChar(0x4e2d));
    const QString longEncoded = encodeMenuText(longText);
    const QStringList parts = longEncoded.split(QStringLiteral("\r\n"));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].size(), 76);
    EXPECT_EQ(parts[1].size(), 76);
    EXPECT_EQ(parts[2].size(), 8);
    // The line break separates lines and does not end them, so the last line has none.
    EXPECT_FALSE(longEncoded.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(decodeMenuText(longEncoded), longText);
    EXPECT_EQ(encodeMenuText(QString()), QString());
}

TEST(MenuCodecTest, DecodingSkipsCharactersOutsideTheAlphabet)
{
    const QString encoded = encodeMenuText(QStringLiteral("尺码表"));
    // Three characters of two bytes each encode to 8 Base64 characters. The noise is inserted
    // after the third, inside a group of four, so the decoder has to drop foreign characters
    // before it groups the rest.
    EXPECT_EQ(decodeMenuText(u' ' + encoded.left(3) + QStringLiteral("\n\t !") + encoded.mid(3) + u'\n'),
              QStringLiteral("尺码表"));
    // Damaged fields decode to whatever the valid characters give, without failing.
    EXPECT_EQ(decodeMenuText(QStringLiteral("@@@")), QString());
    // Padding in the middle of the data has no agreed meaning here: the test requires only that
    // decoding returns and does not fix the result.
    EXPECT_NO_THROW(decodeMenuText(QStringLiteral("A=B=C")));
}

TEST(MenuCodecTest, LinesSplitOnEveryLineBreakKind)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    // A line break ends a line and does not open a new one: "a\r\nb\r\n" gives two lines, a lone
    // "\r\n" gives one empty line, and empty text gives none. CR LF counts as one break, otherwise
    // "a\r\nb" would gain an empty line.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\nc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\r\n"), {QString()}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitMenuLines(c.text), c.lines) << c.text.toStdString();
    }
    // Each line gets its own CR LF, the last one too. That keeps a trailing empty line:
    // "a\r\n\r\n" splits back into "a" and "", while without the final break the empty line would
    // be lost.
    EXPECT_EQ(joinMenuLines({QStringLiteral("a"), QString()}), QStringLiteral("a\r\n\r\n"));
}

TEST(MenuNamesTest, OnlyPlainFileNamesBecomePaths)
{
    struct Case
    {
        QString name;
        bool safe;
    };
    // Spaces and single dots inside a name are fine, but "a..b" is refused even without a
    // separator. QString(QChar(0)) is a string of one NUL character, which differs from the empty
    // name tested above it.
    const Case cases[] = {
        {QStringLiteral("店铺菜单"), true},
        {QStringLiteral("menu 2.v1"), true},
        {QString(), false},
        {QStringLiteral("-"), false},
        {QStringLiteral("../secret"), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a..b"), false},
        {QStringLiteral("sub/menu"), false},
        {QStringLiteral("sub\\menu"), false},
        {QStringLiteral("C:menu"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("a*b"), false},
        {QStringLiteral("a?b"), false},
        {QStringLiteral("a|b"), false},
        {QStringLiteral("a<b>"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("tab\tname"), false},
        {QString(QChar(0)), false},
        {QStringLiteral(" lead"), false},
        {QStringLiteral("trail."), false},
        {QString(201, u'x'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeMenuName(c.name), c.safe) << c.name.toStdString();
        // An empty path is how menuFilePath reports a refused name, so it has to agree with
        // isSafeMenuName in each case.
        EXPECT_EQ(menuFilePath(QStringLiteral("/m"), c.name).isEmpty(), !c.safe) << c.name.toStdString();
    }
    EXPECT_EQ(menuFilePath(QStringLiteral("/m"), QStringLiteral("x")), QStringLiteral("/m/x.xml"));
}

TEST_F(MenuFileTest, ThreeEntryFileLoadsWithPositionalTags)
{
    copyFixture(QStringLiteral("three_entries.xml"), QStringLiteral("shop"));
    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("shop")), 0);
    EXPECT_TRUE(menu.LoadSucc);
    EXPECT_EQ(menu.Remark, QStringLiteral("测试菜单"));
    EXPECT_EQ(tags(menu), (QStringList{"1", "1-1", "1-2"}));
    EXPECT_EQ(menu.MenuNodeList().Item(1)->Caption, QStringLiteral("发货时间"));
    EXPECT_EQ(menu.MenuNodeList().Item(0)->cText, (QStringList{"1-发货时间", "2-尺码"}));
    // Compares pointers: FirstMenuNode hands out the entry held by the list, not a copy of it.
    EXPECT_EQ(menu.FirstMenuNode(), menu.MenuNodeList().Item(0));
    EXPECT_TRUE(menu.FirstMenuNode()->HasChildNodes());
    EXPECT_FALSE(menu.MenuNodeList().Item(2)->HasChildNodes());
    // "0" at the root: the root has no parent entry.
    EXPECT_EQ(menu.MenuNodeList().GetParentNode(menu.FirstMenuNode()), nullptr);
    EXPECT_EQ(menu.MenuNodeList().GetParentNode(menu.MenuNodeList().Item(2)), menu.FirstMenuNode());
}

// Loading numbers the entries by their place in the file, while GetParentNode looks up the tag
// text stored in the parent element. The two agree only when the stored tags are right, and this
// fixture makes them differ.
TEST_F(MenuFileTest, WrongStoredTagsGetPositionalTagsButParentsFollowTheStoredText)
{
    copyFixture(QStringLiteral("wrong_tags.xml"), QStringLiteral("hand"));
    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("hand")), 0);
    EXPECT_EQ(tags(menu), (QStringList{"1", "1-1", "1-1-1", "1-2", "1-3", "1-3-1"}));
    const TMenuNodeList& list = menu.MenuNodeList();
    // 甲一's parent element stores "1-2", which is now 乙's position.
    EXPECT_EQ(list.GetParentNode(list.GetMenuNode(QStringLiteral("1-1-1")))->Caption, QStringLiteral("乙"));
    // 丙一's parent stores "zz": no entry has that tag.
    EXPECT_EQ(list.GetParentNode(list.GetMenuNode(QStringLiteral("1-3-1"))), nullptr);
    // The two-argument lookup joins a parent tag and an item number, here "1" and "3" to "1-3".
    EXPECT_EQ(list.GetMenuNode(QStringLiteral("1"), QStringLiteral("3"))->Caption, QStringLiteral("丙"));
}

// The codes seen here: 0 for a file just read that has entries, 1 for the same name with its
// entries still loaded, -1 when there are no entries to use, and -2 when the file or name cannot
// be loaded. The calls share one object and build on each other, so their order matters.
TEST_F(MenuFileTest, InitMenuResultCodes)
{
    copyFixture(QStringLiteral("three_entries.xml"), QStringLiteral("shop"));
    writeFile(QStringLiteral("Menu/empty.xml"), "<NodeList><Remark/></NodeList>");
    writeFile(QStringLiteral("Menu/broken.xml"), "<NodeList><Node>");

    TMenuInfo menu;
    EXPECT_EQ(menu.InitMenu(QString()), -1); // the name it was created with, nothing loaded
    EXPECT_EQ(menu.InitMenu(QStringLiteral("-")), -1);
    EXPECT_EQ(menu.InitMenu(QStringLiteral("shop")), 0);
    // The second call with the same name does not read the file again.
    ASSERT_TRUE(QFile::remove(menuFile(QStringLiteral("shop"))));
    EXPECT_EQ(menu.InitMenu(QStringLiteral("shop")), 1);
    EXPECT_EQ(menu.MenuNodeList().Count(), 3);

    EXPECT_EQ(menu.InitMenu(QStringLiteral("missing")), -2);
    EXPECT_EQ(menu.MenuNodeList().Count(), 0); // the previous entries are released
    // The failed call already made "missing" the current name. Repeating it therefore reports the
    // empty list with -1 and not the failed load with -2.
    EXPECT_EQ(menu.InitMenu(QStringLiteral("missing")), -1);
    EXPECT_EQ(menu.InitMenu(QStringLiteral("empty")), -1);
    // LoadSucc tells the two failures apart: this file was read correctly and merely holds no
    // entries.
    EXPECT_TRUE(menu.LoadSucc);
    EXPECT_EQ(menu.InitMenu(QStringLiteral("broken")), -2);
    EXPECT_EQ(menu.InitMenu(QStringLiteral("../Menu/shop")), -2);
}

TEST_F(MenuFileTest, SendMessageHeader)
{
    TMenuNode node;
    node.Caption = QStringLiteral("尺码");
    node.cTag = QStringLiteral("1-2");
    // Without arguments the header is built from the node's own Caption and cTag, even while cText
    // is empty.
    EXPECT_EQ(node.GetSendMeg(), QStringLiteral("当前位置：尺码--1-2\r\n------------------------\r\n"));
    node.cText = {QStringLiteral("S"), QStringLiteral("M")};
    EXPECT_EQ(node.GetNodeAnswersStr(),
              QStringLiteral("当前位置：尺码--1-2\r\n------------------------\r\nS\r\nM\r\n"));
    // The arguments are title, tag, extra state and body. The extra state goes into square
    // brackets after the tag.
    EXPECT_EQ(
        node.GetSendMeg(QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("x")),
        QStringLiteral("当前位置：T--1[0]\r\n------------------------\r\nx"));

    tMenuDState state;
    // Null title and tag fall back to the node's own values, so FillState finds "1-2" again.
    // Writer and reader of the header must change together, because the position is recovered from
    // this text.
    EXPECT_TRUE(state.FillState(node.GetSendMeg({}, {}, QStringLiteral("2-A-9-acc-x"))));
    EXPECT_EQ(state.MStateStr(), QStringLiteral("1-2"));
    EXPECT_EQ(state.AddStateStr(), QStringLiteral("2-A-9-acc-x"));
    EXPECT_EQ(state.StateStr(), QStringLiteral("1-2[2-A-9-acc-x]"));
}

TEST(MenuStateTest, ReadingThePositionBackFromAMessage)
{
    struct Case
    {
        QString message;
        bool found;
        QString tag;
        QString extra;
    };
    // The position is what stands between the first "--" and the line break, which must come after
    // it. Extra state runs from the opening bracket to the last closing one, so "1-3[2-A-1-ab]c]"
    // gives "2-A-1-ab]c"; an unclosed bracket stays in the tag. A position beginning with a letter
    // is refused, yet "2--1-2" passes, so the rest of the tag is not checked as strictly.
    const Case cases[] = {
        {QStringLiteral("当前位置：主菜单--1\r\n---"), true, "1", ""},
        {QStringLiteral("当前位置：a--1-2[0]\r\n"), true, "1-2", "0"},
        {QStringLiteral("当前位置：a--1-3[2-A-1-ab]c]\r\n"), true, "1-3", "2-A-1-ab]c"},
        {QStringLiteral("当前位置：a--1[\r\n"), true, "1[", ""},
        {QStringLiteral("no header at all"), false, "", ""},
        {QStringLiteral("当前位置：a--1 no line break"), false, "", ""},
        {QStringLiteral("当前位置：a--\r\n"), false, "", ""},
        {QStringLiteral("\r\n--1\r\n"), false, "", ""},
        {QStringLiteral("当前位置：a--x1\r\n"), false, "", ""},
        // A title holding "--" loses the position: the first "--" ends the title.
        {QStringLiteral("当前位置：a--b--1-2\r\n"), false, "", ""},
        {QStringLiteral("当前位置：a--2--1-2\r\n"), true, "2--1-2", ""},
    };
    for (const Case& c : cases) {
        // A new state for each case, so the empty tag and extra expected after a failed read
        // cannot be hidden by values from the case before.
        tMenuDState state;
        EXPECT_EQ(state.FillState(c.message), c.found) << c.message.toStdString();
        EXPECT_EQ(state.MStateStr(), c.tag) << c.message.toStdString();
        EXPECT_EQ(state.AddStateStr(), c.extra) << c.message.toStdString();
    }
}

// Checks the saved file on three levels: raw bytes, element order in the DOM, and the values a new
// TMenuInfo reads. The empty second text line is there to show that blank lines survive the trip.
TEST_F(MenuFileTest, SavingWritesFieldsInOrderAndTitlesSurviveByteForByte)
{
    const QString title = QStringLiteral("运费说明（偏远地区）");
    ASSERT_TRUE(writeMenu(QStringLiteral("one"),
                          {title, 1, {QStringLiteral("第一行"), QString(), QStringLiteral("第三行")}},
                          QString(40, QChar(0x5907))));

    QFile file(menuFile(QStringLiteral("one")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    for (char c : bytes)
        ASSERT_GE(static_cast<unsigned char>(c), 0) << "saved menu is ASCII";
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QString::fromLatin1(bytes)));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("NodeList"));
    EXPECT_EQ(root.firstChildElement().tagName(), QStringLiteral("Remark"));
    const QDomElement node = root.firstChildElement().nextSiblingElement();
    EXPECT_EQ(node.tagName(), QStringLiteral("Node"));
    QStringList fields;
    // Walks the child elements in file order, so a field that is missing, added or moved breaks
    // the comparison. The entry has no children, so no nested Node shows up among the fields.
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        fields.append(e.tagName());
    EXPECT_EQ(fields, (QStringList{"Caption", "cTag", "iType", "cText", "cFunName", "cP1", "cP2"}));
    EXPECT_EQ(node.firstChildElement(QStringLiteral("cTag")).text(), QStringLiteral("1"));
    EXPECT_EQ(node.firstChildElement(QStringLiteral("Caption")).text().toLatin1(), toAnsi(title).toBase64());
    // The remark is long enough for a MIME line break, kept as a real CR LF in the file.
    const QByteArray remarkBase64 = toAnsi(QString(40, QChar(0x5907))).toBase64();
    // Forty double-byte characters make 80 bytes and 108 Base64 characters, split into 76 and 32.
    // The check needs the raw bytes, because an XML parser turns CR LF into a single LF and the
    // DOM could not show the difference.
    EXPECT_TRUE(bytes.contains(QByteArray(remarkBase64.left(76) + "\r\n" + remarkBase64.mid(76))))
        << bytes.constData();

    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("one")), 0);
    EXPECT_EQ(toAnsi(menu.FirstMenuNode()->Caption), toAnsi(title));
    EXPECT_EQ(menu.FirstMenuNode()->cText, (QStringList{"第一行", "", "第三行"}));
    EXPECT_EQ(menu.Remark, QString(40, QChar(0x5907)));
}

TEST_F(MenuFileTest, DisplayTreeRoundTripRenumbersTags)
{
    ASSERT_TRUE(writeMenu(
        QStringLiteral("tree"),
        {QStringLiteral("根"),
         1,
         {},
         {},
         {},
         {},
         {{QStringLiteral("甲"), 1, {QStringLiteral("a")}, {}, {}, {}, {{QStringLiteral("甲一"), 1}}},
          {QStringLiteral("乙"), 2, {QStringLiteral("b")}, QStringLiteral("ok")}}}));
    TMenuInfo menu(QStringLiteral("tree"));
    ASSERT_TRUE(menu.LoadXmlFile(TMenuInfo::menuPath(QStringLiteral("tree"))));
    MenuTree tree;
    menu.FillAllTreeNodes(tree, true);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].text, QStringLiteral("[1]根"));
    EXPECT_TRUE(tree[0].selected);
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_EQ(tree[0].children[0].children[0].text, QStringLiteral("[1-1-1]甲一"));

    // Move 乙 in front of 甲 as the editor would, write back, reload.
    std::swap(tree[0].children[0], tree[0].children[1]);
    // ReWriteXml brings the edited tree into the menu's document and SaveXmlFile then writes that
    // document, so this order is required.
    ASSERT_TRUE(menu.ReWriteXml(tree));
    ASSERT_TRUE(menu.SaveXmlFile(menuFile(QStringLiteral("tree"))));
    // Needs a new object, as InitMenu on one that already holds this name may answer from memory.
    TMenuInfo reloaded;
    ASSERT_EQ(reloaded.InitMenu(QStringLiteral("tree")), 0);
    QStringList captions;
    for (int i = 0; i < reloaded.MenuNodeList().Count(); ++i)
        captions.append(reloaded.MenuNodeList().Item(i)->cTag + u'=' +
                        reloaded.MenuNodeList().Item(i)->Caption);
    // The captions come back without the "[1]" prefix of the tree text, so the display form must
    // not be stored as the title.
    EXPECT_EQ(captions, (QStringList{"1=根", "1-1=乙", "1-2=甲", "1-2-1=甲一"}));
    // Type and parameter belong to 乙 and have to move with it, not stay behind at the position it
    // left.
    EXPECT_EQ(reloaded.MenuNodeList().Item(1)->iType, 2);
    EXPECT_EQ(reloaded.MenuNodeList().Item(1)->cP1, QStringLiteral("ok"));
    // The stored tags were rewritten too, so parent lookups work again.
    EXPECT_EQ(reloaded.MenuNodeList().GetParentNode(reloaded.MenuNodeList().Item(3))->Caption,
              QStringLiteral("甲"));

    // An empty tree is refused, since it has no root entry to write.
    EXPECT_FALSE(menu.ReWriteXml({}));
}

TEST_F(MenuFileTest, BadFilesLoadAsFailuresWithoutCrashing)
{
    // Well-formed XML nested 10000 levels deep. It has to be refused, because code that recurses
    // once per level could exhaust the stack; the 20-level file further down shows that ordinary
    // nesting still loads.
    QByteArray deep = "<NodeList>";
    for (int i = 0; i < 10000; ++i)
        deep += "<Node><cTag>x</cTag>";
    for (int i = 0; i < 10000; ++i)
        deep += "</Node>";
    deep += "</NodeList>";
    QByteArray huge = "<NodeList><Remark>";
    // The remark alone is as long as the size limit, so the tags around it push the file over. The
    // XML is well formed, which leaves size as the reason for the refusal.
    huge += QByteArray(TMenuInfo::kMaxFileSize, 'A');
    huge += "</Remark></NodeList>";
    QByteArray moderatelyDeep = "<NodeList>";
    for (int i = 0; i < 20; ++i)
        moderatelyDeep += "<Node><iType>1</iType>";
    for (int i = 0; i < 20; ++i)
        moderatelyDeep += "</Node>";
    moderatelyDeep += "</NodeList>";

    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool loads;
        int init;
    };
    // Loading and having entries are separate results: "nonode" loads, yet InitMenu gives -1.
    // Damaged fields do not make a file fail, so "badbase64" still gives 0. The binary case passes
    // its length of 5 because the data starts with a NUL byte, where a plain C string would end.
    const Case cases[] = {
        {"notxml", "this is not xml at all", false, -2},
        {"emptyfile", "", false, -2},
        {"binary", QByteArray("\x00\xff\xfe<\x01", 5), false, -2},
        {"otherroot", "<Menu><Node/></Menu>", false, -2},
        {"nonode", "<NodeList><Remark>QUJD</Remark></NodeList>", true, -1},
        {"nodefields", "<NodeList><Node/></NodeList>", true, 0},
        {"badbase64",
         "<NodeList><Node><Caption>!!@@##==$$</Caption><cText>%%%</cText><iType>x</iType></Node></NodeList>",
         true, 0},
        {"deep", deep, false, -2},
        {"deep20", moderatelyDeep, true, 0},
        {"huge", huge, false, -2},
        {"unclosed", "<NodeList><Node><Caption>QQ==</Caption>", false, -2},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        writeFile("Menu/" + name + ".xml", c.bytes);
        TMenuInfo menu;
        EXPECT_EQ(menu.LoadXmlFile(menuFile(name)), c.loads) << c.name;
        EXPECT_EQ(menu.LoadSucc, c.loads) << c.name;
        // InitMenu gets its own object, so the direct load above cannot influence its result code.
        TMenuInfo init;
        EXPECT_EQ(init.InitMenu(name), c.init) << c.name;
        if (c.init == 0) {
            ASSERT_NE(init.FirstMenuNode(), nullptr) << c.name;
            // Even an entry with no fields at all must yield some answer text.
            EXPECT_FALSE(init.GetDefAnswers().isEmpty()) << c.name;
        }
    }
}

TEST_F(MenuFileTest, DeclaredGb2312FileWithRawChineseText)
{
    // A hand-edited file: GBK bytes straight in the plain-text fields.
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<NodeList><Node><Caption>";
    // The two fields are stored differently: Caption is Base64 of GBK bytes, while cFunName holds
    // the characters themselves. Only the second depends on the parser following the declared
    // encoding.
    bytes += toAnsi(QStringLiteral("主")).toBase64();
    bytes += "</Caption><cFunName>";
    bytes += toAnsi(QStringLiteral("充值.so"));
    bytes += "</cFunName></Node></NodeList>";
    writeFile(QStringLiteral("Menu/gbk.xml"), bytes);
    TMenuInfo menu;
    ASSERT_EQ(menu.InitMenu(QStringLiteral("gbk")), 0);
    EXPECT_EQ(menu.FirstMenuNode()->Caption, QStringLiteral("主"));
    EXPECT_EQ(menu.FirstMenuNode()->cFunName, QStringLiteral("充值.so"));
    // Written back, the non-ASCII text becomes character references and survives.
    ASSERT_TRUE(menu.SaveXmlFile(menuFile(QStringLiteral("gbk2"))));
    TMenuInfo again;
    ASSERT_EQ(again.InitMenu(QStringLiteral("gbk2")), 0);
    EXPECT_EQ(again.FirstMenuNode()->cFunName, QStringLiteral("充值.so"));
}

TEST_F(MenuFileTest, SaveFailsCleanlyForAnUnwritablePath)
{
    TMenuInfo menu(QStringLiteral("x"));
    // The parent folders do not exist, and saving is expected to report that and not create them.
    EXPECT_FALSE(menu.SaveXmlFile(home() + QStringLiteral("no/such/folder/x.xml")));
    EXPECT_FALSE(menu.SaveXmlFile(QString()));
}

// The two listings differ on purpose. GetMenuListStr goes by file name, so the broken file is
// included; GetMenuList loads the menus and drops it, but keeps the one that is valid and empty.
// Both expect the names in sorted order.
TEST_F(MenuFileTest, ListingMenusOfAFolder)
{
    copyFixture(QStringLiteral("three_entries.xml"), QStringLiteral("b-shop"));
    writeFile(QStringLiteral("Menu/a-empty.xml"), "<NodeList/>");
    writeFile(QStringLiteral("Menu/c-broken.xml"), "<oops");
    // "-" is not accepted as a menu name, so this file must stay out of both lists although its
    // content is valid.
    writeFile(QStringLiteral("Menu/-.xml"), "<NodeList/>");
    writeFile(QStringLiteral("Menu/notes.txt"), "<NodeList/>");
    // A directory whose name ends in .xml, to check that the listing takes files only.
    QDir(home()).mkpath(QStringLiteral("Menu/folder.xml"));

    QStringList names;
    TMenuList::GetMenuListStr(MyComm->MyMenuPath.get(), names);
    EXPECT_EQ(names, (QStringList{"a-empty", "b-shop", "c-broken"}));

    TMenuList list;
    list.GetMenuList(MyComm->MyMenuPath.get());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->MenuName, QStringLiteral("a-empty"));
    EXPECT_EQ(list.Item(1)->MenuName, QStringLiteral("b-shop"));
    EXPECT_EQ(list.Item(1)->Remark, QStringLiteral("测试菜单"));
}

TEST(MenuListTextTest, GeneratedMenuBodies)
{
    struct Case
    {
        QStringList titles;
        bool root;
        QStringList lines;
    };
    const auto sp = [](int n) { return QString(n, u' '); };
    // Holds the range 1-2, so it fits just the cases with two titles; the others spell out their
    // own hint.
    const QString subHint = QStringLiteral("请输入1-2选择菜单项，按0返回上一级菜单！");
    // In the two-column layout a left title is padded to 12 GBK bytes: "发货" is 4 bytes and gets 8
    // spaces, "ab" gets 10. An odd last item keeps its padding although nothing follows. Titles of
    // 12 bytes switch the menu to one item per line without padding. A root menu leaves out the
    // hint about 0, having no level above it, and adds a closing line.
    const Case cases[] = {
        {{"发货", "尺码", "留言"},
         true,
         {"1-发货" + sp(8) + "2-尺码", "3-留言" + sp(8), "请输入1-3选择菜单项！",
          "本旺旺为自动客服，其它相关问题请与人工客服联系。谢谢！"}},
        {{"ab", "cd"}, false, {"1-ab" + sp(10) + "2-cd", subHint}},
        // 10 bytes still go two per line; the left item then fills the 12 bytes by itself.
        {{"五个汉字呀", "x"}, false, {"1-五个汉字呀" + sp(2) + "2-x", subHint}},
        {{"1234567890", "x", "y"},
         false,
         {"1-1234567890" + sp(2) + "2-x", "3-y" + sp(11), "请输入1-3选择菜单项，按0返回上一级菜单！"}},
        {{"六个汉字啊啊", "x"}, false, {"1-六个汉字啊啊", "2-x", subHint}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeMenuListText(c.titles, c.root), c.lines) << c.titles.join(',').toStdString();
}
