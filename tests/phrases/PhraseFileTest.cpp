/*
 * Checks that a phrase library survives the trip through text files and XML files, and that a
 * refused or cancelled import adds no rows to the store. The fixture fills the store with a small
 * library; the tests then export or write files below home() and hand them to PhraseTransfer. To
 * see what was stored, dump turns the entries below an ID into comparable lines, and rows gives
 * table counts to compare before and after. PhraseCsv::parse and TMyFullTreeCls are also called
 * directly, which shows how a file is read apart from how it is stored.
 */
#include "PhraseLibrary.h"

#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "phrases/PhraseCodec.h"
#include "phrases/PhraseCsv.h"
#include "phrases/PhraseTransfer.h"
#include "phrases/TMyFullTreeCls.h"

#include <QFile>

namespace {
class PhraseFileTest : public PhraseLibraryTest
{
protected:
    // The base SetUp makes m_tree and m_model, which buildLibrary works on. A skip in the base
    // returns from that function only, so it has to be tested again here; without the test
    // buildLibrary would go through a null m_tree.
    void SetUp() override
    {
        PhraseLibraryTest::SetUp();
        if (!IsSkipped())
            buildLibrary();
    }
    // Takes a position in the model, not an ID. PhraseTransfer is given only the store, so pages
    // it adds can be reached this way only after reload().
    int pageId(int i) const { return m_model->page(i)->data().ID; }
    // Plain concatenation: the separator before the name has to come from home().
    QString path(const char* name) const { return home() + QLatin1String(name); }
    // The table name is pasted into the statement because SQL cannot bind a table name as a
    // parameter. Pass literal names only.
    int rows(const char* table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // The whole library below a category, as text: one line per entry with
    // its depth, kind, text, short key, question and keywords.
    QStringList dump(int id, int depth = 0)
    {
        // A stand-alone node with just the ID and the category type is enough to ask for the
        // children. ID 0 lists the pages themselves, so dump(0) covers the whole library.
        tNodeData parent;
        parent.ID = id;
        parent._Type = 1;
        tNodeDataList list;
        store().GetNodeDataList(parent, list);
        QStringList out;
        for (const auto& node : list) {
            // The arguments go into one arg() call on purpose: Qt then replaces all markers in a
            // single pass, so a phrase that itself contains "%1" is not expanded again, as it
            // would be with chained calls.
            out << QStringLiteral("%1%2 %3 [%4] {%5} <%6>")
                       .arg(QString(depth, u' '), node->_Type ? QStringLiteral("C") : QStringLiteral("P"),
                            node->GetNameText(false), node->ShortKey, node->cAdvisoryMsg.text(),
                            node->WordList.items().join(u'|'));
            // Children follow their category directly, one space deeper. For the first page of the
            // built library that gives a line for 发货, then " P 今天发货 [fh] {什么时候发货} <>", then the
            // unindented line of 您好.
            if (node->_Type)
                out << dump(node->ID, depth + 1);
        }
        return out;
    }
};
} // namespace

TEST_P(PhraseFileTest, TextFileRoundTripKeepsEveryCharacter)
{
    // The three phrases added here cover the characters with a meaning in the format (quotes,
    // commas, both Chinese and ASCII), line breaks inside and at the end of a text, and characters
    // outside the Basic Multilingual Plane, which take two UTF-16 units each.
    PhraseTreeItem* page = m_model->page(1);
    addPhrase(page, U("他说\"好\"，然后走了, 真的"), QStringLiteral("q"), U("引号,逗号"));
    addPhrase(page, U("第一行\r\n第二行\r\n"), QStringLiteral("ml"));
    addPhrase(page, U("表情😀和生僻字𠀀"), QStringLiteral("em"));
    PhraseTransfer transfer(store());
    QString error;
    ASSERT_TRUE(transfer.ExportDataToTxt(path("out.csv"), {pageId(0), pageId(1)}, &error))
        << error.toStdString();

    const QByteArray bytes = readFileBytes(path("out.csv"));
    // The header is compared as encoded bytes, since the file is not written as UTF-8.
    EXPECT_TRUE(bytes.startsWith(QByteArray(PhraseCodec::toFileBytes(PhraseCsv::kHeader) + "\r\n")));
    // Phrases of the subcategory come first; quotes are doubled, and a
    // phrase of two lines stays on one line with a CR between them.
    EXPECT_TRUE(bytes.contains(QByteArray("\"fh\"," + PhraseCodec::toFileBytes(U("\"今天发货\"")))));
    // Each inner quote is written twice, so the text's own quotes cannot end the field.
    EXPECT_TRUE(bytes.contains(PhraseCodec::toFileBytes(U("\"他说\"\"好\"\"，然后走了, 真的\""))));
    // The text was stored with a line break at its end as well; the closing quote right after 第二行
    // shows that this last break is dropped, not written as a CR.
    EXPECT_TRUE(bytes.contains(PhraseCodec::toFileBytes(U("\"第一行\r第二行\""))));
    // One header and eight phrases: five from buildLibrary and three added above. A break inside a
    // phrase written as CR LF would raise this count.
    EXPECT_EQ(bytes.count("\r\n"), 1 + 8);
    // A question mark is the usual substitute for a character that an encoding cannot hold. None
    // of the phrases contains one, so finding it would mean that text was lost.
    EXPECT_FALSE(bytes.contains('?'));

    // The import goes to a new, empty page, so that the dump below holds nothing but what came
    // from the file.
    auto target = std::make_shared<tNodeData>();
    target->_Type = 1;
    target->SetNameText(U("导入"));
    PhraseTreeItem* imported = m_tree->AddTab(target);
    const PhraseImportResult result = transfer.InputDataFromTxt(path("out.csv"), imported->data().ID);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.imported, 8);
    // The text format carries no categories: 今天发货 was inside 发货 on the first page, but comes back
    // unindented beside the others. The single CR in 第一行 / 第二行 is a CR LF pair again.
    const QStringList expected{
        U("P 今天发货 [fh] {什么时候发货} <>"),
        U("P 您好 [nh] {在吗} <>"),
        U("P 稍等 [sd] {} <>"),
        U("P 七天无理由退换 [th] {} <>"),
        U("P 尺码不合适可以换 [hm] {} <>"),
        U("P 他说\"好\"，然后走了, 真的 [q] {引号,逗号} <>"),
        U("P 第一行\r\n第二行 [ml] {} <>"),
        U("P 表情😀和生僻字𠀀 [em] {} <>"),
    };
    EXPECT_EQ(dump(imported->data().ID), expected);
}

TEST_P(PhraseFileTest, TextFilesAreReadLeniently)
{
    const QByteArray header = PhraseCodec::toFileBytes(PhraseCsv::kHeader);
    // Counted by line: 1 is the header, 2 the unquoted row, 3 empty, 4 the row with a single
    // field, 5 the k2 row that ends in a bare LF, and 6 the k3 row, whose last line has no line
    // end at all.
    const QByteArray file = header + "\r\n" + PhraseCodec::toFileBytes(U("k1, 没有引号 的短语 ,问题\r\n")) +
                            "\r\n" + // an empty line
                            PhraseCodec::toFileBytes(U("只有一个字段\r\n")) +
                            PhraseCodec::toFileBytes(U("\"k2\",\"单独的\r回车\"\n")) +
                            PhraseCodec::toFileBytes(U("\"k3\",\"引号里的\r\n换行\",\"q\""));
    QList<PhraseCsvRow> parsed;
    int skipped = 0;
    QString error;
    ASSERT_TRUE(PhraseCsv::parse(file, parsed, skipped, error)) << error.toStdString();
    ASSERT_EQ(parsed.size(), 3);
    // Only the row with one field counts as skipped; the empty line is passed over without being
    // counted.
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(parsed[0].shortKey, QStringLiteral("k1"));
    // Blanks around an unquoted field are removed, while the one inside it stays.
    EXPECT_EQ(parsed[0].text, U("没有引号 的短语"));
    EXPECT_EQ(parsed[0].question, U("问题"));
    // A lone CR inside quotes is how the export writes a line break, so reading turns it back into
    // CR LF.
    EXPECT_EQ(parsed[1].text, U("单独的\r\n回车"));
    EXPECT_EQ(parsed[2].text, U("引号里的\r\n换行"));
    // The number is that of the line where the row starts, although its quoted text runs on to the
    // next. It also shows that the lone CR in the k2 row does not count as a line end.
    EXPECT_EQ(parsed[2].line, 6);
    // A header-only file imports nothing, and that is no error.
    ASSERT_TRUE(PhraseCsv::parse(header + "\r\n", parsed, skipped, error));
    // The list still held three rows from the call before, so parse replaces what it is given and
    // does not append.
    EXPECT_TRUE(parsed.isEmpty());
    // The same file saved as UTF-8.
    ASSERT_TRUE(PhraseCsv::parse("\xEF\xBB\xBF" + PhraseCsv::kHeader.toUtf8() + "\r\nk,\xE5\xA5\xBD\r\n",
                                 parsed, skipped, error));
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0].text, U("好"));
}

TEST_P(PhraseFileTest, BadTextFilesAreRefusedWhole)
{
    const QByteArray header = PhraseCodec::toFileBytes(PhraseCsv::kHeader) + "\r\n";
    const QByteArray good = PhraseCodec::toFileBytes(U("\"a\",\"好的\"\r\n"));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    const Case cases[] = {
        {"wrong header", PhraseCodec::toFileBytes(U("编码,短语\r\n")) + good, "header"},
        {"no header at all", good, "header"},
        {"unbalanced quotes", header + good + "\"b\",\"never closed\r\n" + good, "line 3: unbalanced quotes"},
        {"UTF-16",
         QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(PhraseCsv::kHeader.utf16()),
                                                PhraseCsv::kHeader.size() * 2),
         "UTF-16"},
        {"invalid GBK bytes", header + good + "\"c\",\"\x81\x20\"\r\n", "code page 936"},
        {"an overlong line",
         header + good + "\"d\",\"" + QByteArray(PhraseCsv::kMaxRowLength + 10, 'x') + "\"\r\n",
         "line 3 is longer"},
        {"empty file", QByteArray(), "header"},
    };
    PhraseTransfer transfer(store());
    // Taken once, before the loop: no case may add a row, so the same number holds for all of
    // them.
    const int before = rows("tSmartDb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path("bad.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const PhraseImportResult result = transfer.InputDataFromTxt(path("bad.csv"), pageId(0));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        EXPECT_EQ(rows("tSmartDb"), before);
    }
    EXPECT_FALSE(transfer.InputDataFromTxt(path("missing.csv"), pageId(0)).ok);
    // A file far past any phrase library is not read at all.
    QFile huge(path("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(header);
    // resize() extends the file to 100 MiB without the test having to write that much. The header
    // in front is valid, so a wrong header cannot be the reason for the refusal.
    ASSERT_TRUE(huge.resize(100LL * 1024 * 1024));
    huge.close();
    const PhraseImportResult result = transfer.InputDataFromTxt(path("huge.csv"), pageId(0));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(rows("tSmartDb"), before);
}

TEST_P(PhraseFileTest, ACancelledImportLeavesTheLibraryAsItWas)
{
    QByteArray file = PhraseCsv::headerLine();
    for (int i = 0; i < 50; ++i)
        file += "\"k" + QByteArray::number(i) + "\",\"phrase " + QByteArray::number(i) + "\"\r\n";
    QFile out(path("many.csv"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    const int before = rows("tSmartDb");
    // The transfer gets a pointer to this flag and a callback that refers to calls. Both are
    // declared before it, so they outlive it.
    std::atomic<bool> cancel{false};
    int calls = 0;
    PhraseTransfer transfer(store());
    transfer.setCancelFlag(&cancel);
    transfer.setProgress([&](int done, int total) {
        ++calls;
        EXPECT_EQ(total, 50);
        // The flag is raised from inside the import, when part of the file has already been
        // handled. That makes the unchanged row count below a check that the work done so far is
        // undone.
        if (done == 20)
            cancel = true;
    });
    const PhraseImportResult result = transfer.InputDataFromTxt(path("many.csv"), pageId(0));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.ok);
    // Reports for 0 to 20 phrases done make 21 calls, so the import has to notice the flag before
    // it reports again.
    EXPECT_EQ(calls, 21);
    EXPECT_EQ(rows("tSmartDb"), before);
    // Not cancelled, the same file comes in whole.
    cancel = false;
    // The callback must go as well as the flag: it would set cancel again at 20 and it expects to
    // be counted.
    transfer.setProgress({});
    const PhraseImportResult again = transfer.InputDataFromTxt(path("many.csv"), pageId(0));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(rows("tSmartDb"), before + 50);
}

TEST_P(PhraseFileTest, XmlExportAndImportGiveTheSameTreeWithNewIds)
{
    PhraseTreeItem* phrase = find(U("[fh]今天发货"));
    // Keywords and a long text with a line break give the export something to lose. They are saved
    // through the tree first, because the export reads the store.
    phrase->data().WordList = KeywordList({U("发货"), U("时间")});
    phrase->data().SetNameText(QString(60, QChar(0x597D)) + U("\r\n第二行"));
    ASSERT_TRUE(m_tree->SaveNodeEdit(phrase));
    PhraseTransfer transfer(store());
    QString error;
    ASSERT_TRUE(transfer.ExportDataToXml(path("out.xml"), {pageId(0), pageId(1)}, &error))
        << error.toStdString();
    const QByteArray bytes = readFileBytes(path("out.xml"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
    // 126 GBK bytes of text make 168 Base64 characters: lines of 76, CR LF between.
    const QString encoded = PhraseCodec::encodeField(phrase->data().GetNameText(false));
    // Two full lines hold 152 characters and the encoded text is longer than that, so a third line
    // takes the rest.
    EXPECT_EQ(encoded.split(QStringLiteral("\r\n")).size(), 3);
    EXPECT_EQ(encoded.split(QStringLiteral("\r\n")).front().size(), 76);
    EXPECT_TRUE(bytes.contains(encoded.left(76).toLatin1()));

    const QStringList original = dump(0);
    // Categories and phrases are counted together over both tables, so the sum grows by one for
    // each imported entry of either kind.
    const int entries = rows("tSmartDb") + rows("tNodeData");
    const PhraseImportResult result = transfer.InputDataFromXml(path("out.xml"), 0);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Three categories (常用, 发货, 售后) and five phrases. Unlike the text import, this count includes
    // categories.
    EXPECT_EQ(result.imported, 8);
    EXPECT_EQ(rows("tSmartDb") + rows("tNodeData"), entries + 8);
    reload();
    // An import to ID 0 adds the file's pages after the two existing ones. The assertion stops the
    // test before pageId(2) and pageId(3) could ask for pages that are not there.
    ASSERT_EQ(m_model->pageCount(), 4);
    EXPECT_EQ(dump(pageId(2)), dump(pageId(0)));
    EXPECT_EQ(dump(pageId(3)), dump(pageId(1)));
    EXPECT_NE(pageId(2), pageId(0));
    // The old pages must still come first and read exactly as they did before the import.
    EXPECT_EQ(dump(0).mid(0, original.size()), original);

    // Into a category: the pages come in as categories below it.
    const PhraseImportResult into = transfer.InputDataFromXml(path("out.xml"), pageId(1));
    ASSERT_TRUE(into.ok) << into.error.toStdString();
    reload();
    // Page 1 had only phrases, and categories are listed before phrases, so the two imported ones
    // are its first children.
    EXPECT_EQ(childTexts(m_model->page(1)).mid(0, 2), (QStringList{U("常用"), U("售后")}));
}

TEST_P(PhraseFileTest, ThePreviewReadsTheFileAsItsWriterMeantIt)
{
    // Every entry gets the same PID and ID. A reader that relied on them could not tell the
    // entries apart or build the tree.
    const auto field = [](const char* sort, const char* type, const char* name,
                          const QByteArray& inner = {}) -> QByteArray {
        return QByteArray("<Field Sort=\"") + sort + "\" _Type=\"" + type +
               "\"><PID>9</PID><ID>9</ID><Name>" + PhraseCodec::encodeField(U(name)).toLatin1() + "</Name>" +
               inner + "</Field>";
    };
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Shortword>" +
                           field("2", "2", "类二", field("5", "0", "短语乙") + field("1", "0", "短语甲")) +
                           field("1", "0", "顶层短语") + field("1", "1", "类一") + "</Shortword>";
    TMyFullTreeCls file;
    ASSERT_TRUE(file.LoadXml(xml)) << file.errorString().toStdString();
    // Three entries at the top and two below 类二.
    EXPECT_EQ(file.entryCount(), 5);
    PhraseTreeModel preview;
    file.FillTreeNodes(preview, nullptr, nullptr);
    QStringList top;
    for (int i = 0; i < preview.pageCount(); ++i)
        top << preview.page(i)->data().GetTreeText() + QString::number(preview.page(i)->data()._Type);
    // Neighbours of the same kind are ordered by Sort; an entry of another
    // kind between them keeps them apart. "_Type" 2 reads as a category; the
    // file's IDs are not used.
    EXPECT_EQ(top, (QStringList{U("类二1"), U("顶层短语0"), U("类一1")}));
    // Here the two phrases are neighbours, so their Sort values 1 and 5 reverse the order they
    // have in the file.
    EXPECT_EQ(childTexts(preview.page(0)), (QStringList{U("短语甲"), U("短语乙")}));
    EXPECT_EQ(preview.page(0)->data().ID, 0);
}

TEST_P(PhraseFileTest, BadXmlFilesAreRefusedWhole)
{
    // None of these elements is closed, so the text is damaged too. The expected message requires
    // the depth limit to take effect before the end of the data is reached.
    QByteArray deep = "<Shortword>";
    for (int i = 0; i < 10000; ++i)
        deep += "<Field _Type=\"1\">";
    const QByteArray name = "<Name>" + PhraseCodec::encodeField(U("类")).toLatin1() + "</Name>";
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // In the Base64 and sub-entry cases a readable category comes first, so an import that stored
    // entries as it read them would leave rows behind. The binary case passes its length
    // explicitly because its first byte is zero and would otherwise end the string.
    const Case cases[] = {
        {"damaged", "<?xml version=\"1.0\"?><Shortword><Field _Type=\"1\">" + name, "not an XML file"},
        {"nested 10,000 levels", deep, "nest deeper"},
        {"invalid Base64",
         "<Shortword><Field _Type=\"1\">" + name +
             "<Field _Type=\"0\"><Name>5aW9!!</Name></Field></Field></Shortword>",
         "not valid Base64"},
        {"Base64 of bytes that are no text",
         "<Shortword><Field _Type=\"1\"><Name>gSA=</Name></Field></Shortword>", "not valid Base64"},
        {"another document", "<NodeList/>", "Shortword"},
        {"a text field after the entry's sub-entries",
         "<Shortword><Field _Type=\"1\"><Field _Type=\"0\">" + name + "</Field>" + name +
             "</Field></Shortword>",
         "after its sub-entries"},
        {"binary", QByteArray("\x00\xff\x81", 3), "code page"},
    };
    PhraseTransfer transfer(store());
    // Both tables are summed because a leftover could be a category as well as a phrase.
    const int before = rows("tSmartDb") + rows("tNodeData");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path("bad.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const PhraseImportResult result = transfer.InputDataFromXml(path("bad.xml"), 0);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(c.error))) << result.error.toStdString();
        EXPECT_EQ(rows("tSmartDb") + rows("tNodeData"), before);
    }
    // Phrases at the top level need a page to go to.
    QFile file(path("top.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<Shortword><Field _Type=\"0\">" + name + "</Field></Shortword>");
    file.close();
    // The same file fails with ID 0 and succeeds with a page's ID, so the target alone decides.
    EXPECT_FALSE(transfer.InputDataFromXml(path("top.xml"), 0).ok);
    EXPECT_TRUE(transfer.InputDataFromXml(path("top.xml"), pageId(0)).ok);
}

namespace {
QByteArray xmlField(const char* sort, const char* type, const char* name, const QByteArray& inner = {})
{
    return QByteArray("<Field Sort=\"") + sort + "\" _Type=\"" + type + "\"><Name>" +
           PhraseCodec::encodeField(U(name)).toLatin1() + "</Name>" + inner + "</Field>";
}

// The entries below `parent` as the preview reads them, in the form of
// PhraseFileTest::dump: categories first, as the library lists them.
QStringList previewDump(const TMyFullTreeCls& reader, const tNodeData* parent, int depth = 0)
{
    // A null parent starts at the file's root entries; the recursion below always passes a real
    // one.
    tNodeDataList level;
    if (parent)
        reader.GetSubNodeList(*parent, level);
    else
        reader.GetRootNodeList(level);
    // The reader may return categories and phrases mixed, while the store lists categories first.
    // Collecting them apart and joining them at the end makes both dumps comparable and keeps the
    // reader's order within each kind.
    QStringList categories;
    QStringList phrases;
    for (const auto& node : level) {
        const QString line =
            QStringLiteral("%1%2 %3 [%4] {%5} <%6>")
                .arg(QString(depth, u' '), node->_Type ? QStringLiteral("C") : QStringLiteral("P"),
                     node->GetNameText(false), node->ShortKey, node->cAdvisoryMsg.text(),
                     node->WordList.items().join(u'|'));
        if (node->_Type)
            categories << line << previewDump(reader, node.get(), depth + 1);
        else
            phrases << line;
    }
    return categories + phrases;
}
} // namespace

TEST_P(PhraseFileTest, XmlImportStoresEachLevelInTheOrderThePreviewShows)
{
    const auto f = [](const char* sort, const char* type, const char* name, const QByteArray& inner = {}) {
        return xmlField(sort, type, name, inner);
    };
    // Each body is wrapped in one category, 导入. In the first case the neighbours 乙 9 and 甲 3 swap,
    // as do 丁 4 and 戊 0, while 丙 stands alone between two categories. The phrases therefore read
    // 甲, 乙, 丙, 戊, 丁, although 丙 has a lower position than 甲.
    struct Case
    {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"kinds interleaved, positions out of order, levels below levels",
         f("9", "0", "乙") + f("3", "0", "甲") +
             f("5", "1", "类五", f("2", "0", "五二") + f("1", "0", "五一")) + f("1", "0", "丙") +
             f("2", "1", "类二", f("7", "1", "类七", f("0", "0", "七零"))) + f("4", "0", "丁") +
             f("0", "0", "戊")},
        {"equal positions keep the file's order", f("1", "0", "子") + f("1", "0", "丑") + f("0", "0", "寅")},
        {"no position, a negative one", "<Field _Type=\"0\"><Name>" +
                                            PhraseCodec::encodeField(U("无序")).toLatin1() +
                                            "</Name></Field>" + f("-3", "0", "负数")},
    };
    PhraseTransfer transfer(store());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Shortword>" +
                               f("1", "1", "导入", c.body) + "</Shortword>";
        writeFile(QStringLiteral("order.xml"), xml);
        TMyFullTreeCls reader;
        ASSERT_TRUE(reader.LoadXml(xml)) << reader.errorString().toStdString();
        tNodeDataList top;
        reader.GetRootNodeList(top);
        const PhraseImportResult result = transfer.InputDataFromXml(path("order.xml"), 0);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        // The count includes the wrapping category and everything below it.
        EXPECT_EQ(result.imported, reader.entryCount());
        reload();
        // Each pass adds one more page at the end, so the newest is the last. Both dumps begin
        // below 导入, not with it.
        EXPECT_EQ(dump(pageId(m_model->pageCount() - 1)), previewDump(reader, top.begin()->get()));
    }

    // Into a page that has phrases: the file's come after them, each time.
    const QByteArray xml = "<Shortword>" + f("2", "0", "后") + f("1", "0", "先") + "</Shortword>";
    writeFile(QStringLiteral("phrases.xml"), xml);
    // Starts from what the page holds now, and each round adds its two lines at the end. 先
    // precedes 后 because of its lower Sort, though it comes second in the file.
    QStringList expected = dump(pageId(1));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(transfer.InputDataFromXml(path("phrases.xml"), pageId(1)).ok);
        expected << U("P 先 [] {} <>") << U("P 后 [] {} <>");
    }
    EXPECT_EQ(dump(pageId(1)), expected);
}

TEST_P(PhraseFileTest, PhrasesWithoutTextAreSkippedAndCountedInBothFormats)
{
    const QString empty = PhraseCodec::encodeField(QString());
    // Of the four entries only the first has text. The others have an encoded empty name with a
    // short key, a name of nothing but white space, and no Name element at all.
    writeFile(QStringLiteral("empty.xml"),
              "<Shortword>" + xmlField("1", "0", "有字") + "<Field Sort=\"2\" _Type=\"0\"><Name>" +
                  empty.toLatin1() + "</Name><ShortKey>" + PhraseCodec::encodeField(U("k")).toLatin1() +
                  "</ShortKey></Field>" + xmlField("3", "0", " \r\n ") +
                  "<Field Sort=\"4\" _Type=\"0\"/></Shortword>");
    writeFile(QStringLiteral("empty.csv"),
              PhraseCsv::headerLine() +
                  PhraseCodec::toFileBytes(U("\"a\",\"有字\"\r\n\"k\",\"\"\r\n\"b\",\"  \"\r\n")));
    PhraseTransfer transfer(store());
    for (const char* name : {"empty.xml", "empty.csv"}) {
        SCOPED_TRACE(name);
        const int before = rows("tSmartDb");
        const PhraseImportResult result = QByteArray(name).endsWith("xml")
                                              ? transfer.InputDataFromXml(path(name), pageId(0))
                                              : transfer.InputDataFromTxt(path(name), pageId(0));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.imported, 1);
        // The XML file has three phrases without text and the text file two, an empty one and one
        // of blanks. They do not make the import fail.
        EXPECT_EQ(result.skipped, QByteArray(name).endsWith("xml") ? 3 : 2);
        EXPECT_EQ(rows("tSmartDb"), before + 1);
    }
}

VERBANDO_STORE_BACKENDS(PhraseFileTest);
