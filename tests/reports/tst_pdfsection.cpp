/*
 * Checks the HTML that PdfReportSection produces for one report heading, by building sections and
 * comparing their output with fully spelled-out expected strings. Each data-driven test pairs a
 * _data slot that fills QTest rows with a slot that fetches them. A section is constructed from a
 * title, heading level and CSS class, then gets tables from item models or images appended before
 * toString is compared. The helper resultsTable builds the shared three-column model, and
 * formatterWith turns JSON column rules into a NumberFormatter. The remaining tests probe
 * single-cell formatting through toFormattedString and alignment detection through isRightAligned.
 */
#include "CUserRoles.h"
#include "NumberFormatter.h"
#include "PdfReportSection.h"
#include "TestSuites.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Output of a section titled "T" at level 4 with no class, which every table and image expectation
// starts with.
const QString HEAD = QStringLiteral("<h4>T</h4><p style='margin-bottom:10px'/>");
// Style fragments that the expected th and td cells repeat; which one a cell gets follows the
// alignment found in the model.
const QString LEFT = QStringLiteral("text-align:left; vertical-align:top;");
const QString RIGHT = QStringLiteral("text-align:right; vertical-align:top;");

// A results-like table: "Well ID" (left), "Result" (right, a number that the
// display rules format) and "Note" (text that needs escaping).
std::unique_ptr<QStandardItemModel> resultsTable(int rows)
{
    // Starts with zero rows so that rows == 0 yields a table with a head and an empty body.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    // The third label holds "&" and "<" to prove header text is escaped.
    model->setHorizontalHeaderLabels({QStringLiteral("Well ID"), QStringLiteral("Result"), QStringLiteral("A & <B>")});
    // Only column 1's header is right-aligned, so only the middle th gets RIGHT while the others
    // default to LEFT.
    model->setHeaderData(1, Qt::Horizontal, QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)),
                         Qt::TextAlignmentRole);
    for (int r = 0; r < rows; ++r) {
        auto *well = new QStandardItem(QString::number(r + 1));
        auto *result = new QStandardItem;
        // Row r holds 12.3456 × (r + 1), so row 0 is 12.3456 and row 1 is 24.6912, expected as
        // 12.35 and 24.69 under two-decimal formatting.
        result->setData(12.3456 * (r + 1), Qt::DisplayRole);
        // The statistic name is what sends this cell through the number formatter; without it the
        // raw 12.3456 would be printed.
        result->setData(QStringLiteral("Result"), CUserRoles::StatisticRole);
        result->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *note = new QStandardItem(QStringLiteral("x<y & z"));
        QList<QStandardItem *> row{well, result, note};
        // Only the second row is styled as excluded, so "summary-and-replicate" needs rows == 2 to
        // show both styles.
        if (r == 1) {
            // An excluded replicate well.
            for (QStandardItem *item : row) {
                // Both the replicate role and a strike-out font are set, matching how an excluded
                // well is marked.
                item->setData(true, CUserRoles::ReplicateRole);
                QFont font;
                font.setStrikeOut(true);
                item->setFont(font);
            }
        }
        model->appendRow(row);
    }
    return model;
}

// Feeds the JSON array of column rules to processColumns, so tests can state formatting rules
// inline.
NumberFormatter formatterWith(const char *json)
{
    NumberFormatter formatter;
    formatter.processColumns(QJsonDocument::fromJson(json).array());
    return formatter;
}

} // namespace

// One heading of the PDF report with its tables and pictures, as HTML.
class tst_PdfSection : public QObject
{
    Q_OBJECT

private slots:
    void heading_data();
    void heading();
    void horizontalTable_data();
    void horizontalTable();
    void verticalTable();
    void image_data();
    void image();
    void cellText_data();
    void cellText();
    void rightAlignment_data();
    void rightAlignment();
};

void tst_PdfSection::heading_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("cssClass");
    QTest::addColumn<QString>("expected");

    // An empty cssClass writes no class attribute at all.
    QTest::newRow("plain") << "Test Info" << 2 << QString()
                           << "<h2>Test Info</h2><p style='margin-bottom:10px'/>";
    QTest::newRow("class") << "IL-6" << 2 << "breakBefore"
                           << "<h2 class='breakBefore'>IL-6</h2><p style='margin-bottom:10px'/>";
    QTest::newRow("ampersand-and-brackets") << "IL-6 & co <b>" << 3 << QString()
                                            << "<h3>IL-6 &amp; co &lt;b&gt;</h3><p style='margin-bottom:10px'/>";
    // Escaped once: a title that looks escaped already shows as typed.
    QTest::newRow("escaped-once") << "A &amp; B" << 4 << QString()
                                  << "<h4>A &amp;amp; B</h4><p style='margin-bottom:10px'/>";
    // "%1" must come out literally, so the title is not run through placeholder substitution.
    QTest::newRow("percent-in-title") << "100% %1" << 2 << "x"
                                      << "<h2 class='x'>100% %1</h2><p style='margin-bottom:10px'/>";
}

void tst_PdfSection::heading()
{
    QFETCH(QString, title);
    QFETCH(int, level);
    QFETCH(QString, cssClass);
    QFETCH(QString, expected);
    // toString is called on a const section, so rendering must not modify it.
    const PdfReportSection section(title, level, cssClass);
    QCOMPARE(section.toString(), expected);
}

void tst_PdfSection::horizontalTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("cssClass");
    QTest::addColumn<QString>("footnote");
    QTest::addColumn<QString>("expected");

    const QString head = "<thead><tr><th style='" + LEFT + "'>Well ID</th><th style='" + RIGHT
                         + "'>Result</th><th style='" + LEFT + "'>A &amp; &lt;B&gt;</th></tr></thead><tbody>";
    const QString summary = "<tr><td style='" + LEFT + " font-size: 7pt;'>1</td><td style='" + RIGHT
                            + " font-size: 7pt;'>12.35</td><td style='" + LEFT
                            + " font-size: 7pt;'>x&lt;y &amp; z</td></tr>";
    const QString replicate = "<tr><td style='" + LEFT
                              + " font-style:italic; text-decoration:line-through;'>2</td><td style='" + RIGHT
                              + " font-style:italic; text-decoration:line-through;'>24.69</td><td style='" + LEFT
                              + " font-style:italic; text-decoration:line-through;'>x&lt;y &amp; z</td></tr>";

    QTest::newRow("no-rows-keeps-head") << 0 << -1 << QString() << QString()
                                        << HEAD + "<table>" + head + "</tbody></table>";
    QTest::newRow("summary-and-replicate") << 2 << -1 << "spacedColumns" << QString()
                                           << HEAD + "<table class='spacedColumns'>" + head + summary + replicate
                                                  + "</tbody></table>";
    QTest::newRow("padding-zero") << 1 << 0 << QString() << QString()
                                  << HEAD + "<table cellpadding='0'>" + head + summary + "</tbody></table>";
    QTest::newRow("padding-and-class") << 1 << 5 << "spacedColumns" << QString()
                                       << HEAD + "<table cellpadding='5' class='spacedColumns'>" + head + summary
                                              + "</tbody></table>";
    // Footnotes are markup of the caller's: not escaped.
    QTest::newRow("footnote") << 1 << -1 << QString() << "<i>n</i> &lt; 3"
                              << HEAD + "<table>" + head + summary
                                     + "</tbody><tfoot><tr><td colspan='3' style='font-size:65%'><i>n</i> &lt; 3"
                                       "</td></tr></tfoot></table>";
}

void tst_PdfSection::horizontalTable()
{
    QFETCH(int, rows);
    QFETCH(int, padding);
    QFETCH(QString, cssClass);
    QFETCH(QString, footnote);
    QFETCH(QString, expected);

    const auto model = resultsTable(rows);
    PdfReportSection section(QStringLiteral("T"), 4, QString());
    // -1 is the default and means no cellpadding attribute is written, as "no-rows-keeps-head"
    // expects.
    QCOMPARE(section.tableCellPadding(), -1);
    // The data uses -1 to mean keep the default, so only 0 and 5 reach the setter.
    if (padding != -1)
        section.setTableCellPadding(padding);
    // Ordinary rows get a 7pt font; the excluded row gets italic and line-through instead.
    section.appendTable(model.get(), Qt::Horizontal, cssClass, footnote);
    QCOMPARE(section.toString(), expected);
}

// A key-value list: no head, no body group, no row styling.
void tst_PdfSection::verticalTable()
{
    // One column; the vertical header labels become the th of each row, giving key-value pairs.
    QStandardItemModel model(0, 1);
    auto *file = new QStandardItem(QStringLiteral("/data/run <1> & 2.quorin"));
    auto *limit = new QStandardItem;
    limit->setData(20.0, Qt::DisplayRole);
    limit->setData(QStringLiteral("Result CV"), CUserRoles::StatisticRole);
    limit->setTextAlignment(Qt::AlignRight);
    // Marked as a replicate, yet the expected row has no italic or strike-out, because vertical
    // tables skip row styling.
    limit->setData(true, CUserRoles::ReplicateRole);
    model.appendRow(file);
    model.appendRow(limit);
    model.setVerticalHeaderLabels({QStringLiteral("File Name:"), QStringLiteral("CV & Limit")});
    // The alignment is stored as a plain int here, unlike the Qt::Alignment used in resultsTable;
    // both must be read as right.
    model.setHeaderData(1, Qt::Vertical, int(Qt::AlignRight), Qt::TextAlignmentRole);

    PdfReportSection section(QStringLiteral("Test Info"), 2, QString());
    // A percentage rule with precision 1 scales 20.0 by 100, giving the expected "2000.0%".
    section.setNumberFormatter(formatterWith(R"([{"name": "Result CV", "format": "percentage", "precision": 1}])"));
    // The footnote's colspan follows the model's column count, which is 1 here.
    section.appendTable(&model, Qt::Vertical, QString(), QStringLiteral("note"));
    QCOMPARE(section.toString(),
             "<h2>Test Info</h2><p style='margin-bottom:10px'/><table>"
             "<tr><th style='" + LEFT + "'>File Name:</th><td style='" + LEFT
                 + "'>/data/run &lt;1&gt; &amp; 2.quorin</td></tr>"
                   "<tr><th style='" + RIGHT + "'>CV &amp; Limit</th><td style='" + RIGHT
                 + "'>2000.0%</td></tr>"
                   "<tfoot><tr><td colspan='1' style='font-size:65%'>note</td></tr></tfoot></table>");
}

void tst_PdfSection::image_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("cssClass");
    QTest::addColumn<QString>("expected");

    QTest::newRow("width-only") << 375 << -1 << QString()
                                << "<div><img src='file:///tmp/c.png' width='375'/></div><br/>";
    QTest::newRow("both-with-class") << 375 << 211 << "chart"
                                     << "<div class='chart'><img src='file:///tmp/c.png' width='375' height='211'/>"
                                        "</div><br/>";
    // Zero is a size that is written out, not treated as absent.
    QTest::newRow("zero-sizes-written") << 0 << 0 << QString()
                                        << "<div><img src='file:///tmp/c.png' width='0' height='0'/></div><br/>";
    // Any negative width or height is left out of the img tag.
    QTest::newRow("no-sizes") << -1 << -5 << QString() << "<div><img src='file:///tmp/c.png'/></div><br/>";
}

void tst_PdfSection::image()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, cssClass);
    QFETCH(QString, expected);
    PdfReportSection section(QStringLiteral("T"), 4, QString());
    section.appendImage(QUrl::fromLocalFile(QStringLiteral("/tmp/c.png")), width, height, cssClass);
    QCOMPARE(section.toString(), HEAD + expected);
}

void tst_PdfSection::cellText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("statistic");
    QTest::addColumn<QVariant>("analyteId");
    QTest::addColumn<bool>("withRules");
    QTest::addColumn<QString>("expected");

    const QVariant none;
    // Without a statistic name the value is printed as is, even when rules are loaded.
    QTest::newRow("no-statistic-as-is") << QVariant(12.3456) << none << none << true << "12.3456";
    // toFormattedString returns unescaped text; escaping happens when a table is built.
    QTest::newRow("text-not-escaped-here") << QVariant("a & b") << none << none << true << "a & b";
    // withRules false leaves the formatter empty, yet a statistic still formats to two decimals.
    QTest::newRow("empty-formatter-two-decimals") << QVariant(12.3456) << QVariant("Result") << none << false
                                                  << "12.35";
    // 0.9549 under percentage precision 1 becomes 95.49 rounded to 95.5%.
    QTest::newRow("rule-by-statistic") << QVariant(0.9549) << QVariant("Recovery") << none << true << "95.5%";
    // Analyte 7 has unit precision 3 set below, which replaces the rule's 2 for unitized columns:
    // 12.346.
    QTest::newRow("analyte-precision") << QVariant(12.3456) << QVariant("Result") << QVariant(7) << true
                                       << "12.346";
    // Analyte 8 has no override, so the Result rule's precision 2 applies.
    QTest::newRow("other-analyte-general-rule") << QVariant(12.3456) << QVariant("Result") << QVariant(8) << true
                                                << "12.35";
    // Non-numeric text under a numeric rule passes through unchanged.
    QTest::newRow("n-a-text-keeps-text") << QVariant("N/A") << QVariant("LLoQ") << QVariant(7) << true << "N/A";
}

void tst_PdfSection::cellText()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, statistic);
    QFETCH(QVariant, analyteId);
    QFETCH(bool, withRules);
    QFETCH(QString, expected);

    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), value, Qt::DisplayRole);
    // Roles are set only when the row supplies a value, so an absent statistic or analyte means
    // the role is unset rather than invalid.
    if (statistic.isValid())
        model.setData(model.index(0, 0), statistic, CUserRoles::StatisticRole);
    if (analyteId.isValid())
        model.setData(model.index(0, 0), analyteId, CUserRoles::AnalyteIdRole);

    PdfReportSection section(QStringLiteral("T"), 4, QString());
    if (withRules) {
        NumberFormatter formatter = formatterWith(R"([
            {"name": "Result", "format": "decimal", "precision": 2, "unitized": true},
            {"name": "LLoQ", "format": "decimal", "precision": 2, "unitized": true},
            {"name": "Recovery", "format": "percentage", "precision": 1}])");
        // Gives analyte 7 three decimals for unitized columns, as the "analyte-precision" row
        // expects.
        formatter.setUnitPrecisionForAnalyte(7, 3);
        section.setNumberFormatter(formatter);
    }
    QCOMPARE(section.toFormattedString(model.index(0, 0)), expected);
}

void tst_PdfSection::rightAlignment_data()
{
    QTest::addColumn<QVariant>("alignment");
    QTest::addColumn<bool>("right");

    QTest::newRow("absent") << QVariant() << false;
    // An int holding AlignRight with AlignVCenter still counts as right.
    QTest::newRow("int-right-vcenter") << QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) << true;
    QTest::newRow("flags-right") << QVariant::fromValue(Qt::Alignment(Qt::AlignRight)) << true;
    QTest::newRow("flags-left") << QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)) << false;
    // Horizontal centre is not right, so the cell falls back to LEFT styling.
    QTest::newRow("centre") << QVariant(int(Qt::AlignHCenter)) << false;
}

void tst_PdfSection::rightAlignment()
{
    QFETCH(QVariant, alignment);
    QFETCH(bool, right);
    const PdfReportSection section(QStringLiteral("T"), 4, QString());
    QCOMPARE(section.isRightAligned(alignment), right);
}

QUORIN_TEST_SUITE(tst_PdfSection)
#include "tst_pdfsection.moc"
