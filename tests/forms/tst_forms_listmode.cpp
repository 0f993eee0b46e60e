// List mode through the real image list: recognition fills the fields, the
// view shows them, the field editor and the settings form change them, and
// every change reaches the project file.

#include "FormsTestKit.h"

#include "ItemStore.h"
#include "OcrImgItem.h"
#include "OcrProjectDb.h"

#include <QSignalSpy>

using forms::click;
using forms::find;
using forms::findAll;
using forms::openBox;

class TestFormsListMode : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FormsTestEnv> m_env;
    OcrImgModel* m_model = nullptr;
    std::unique_ptr<FormsHost> m_host;
    QQuickItem* m_view = nullptr;

    QList<QQuickItem*> cellsOf(int row)
    {
        QQuickItem* line = find(m_view, QStringLiteral("line%1").arg(row));
        return line ? findAll(line, QStringLiteral("fieldCell")) : QList<QQuickItem*>();
    }

    static QColor colorOf(QQuickItem* item) { return item->property("color").value<QColor>(); }

    void setFieldsByHand(int row, const QList<QPair<QString, int>>& values)
    {
        QList<OcrImgItemField> fields;
        for (const auto& v : values) {
            OcrImgItemField f;
            f.text = v.first;
            f.conf = v.second;
            fields << f;
        }
        OcrImgItem* item = m_model->item(row);
        item->setFields(fields);
        QVERIFY(ItemStore::saveItemFields(OcrProjectDb::instance(true), item));
        m_model->invokeDataChanged(row, row);
    }

    QQuickItem* openEditor(int row)
    {
        QVariant form;
        QMetaObject::invokeMethod(m_view, "openFieldEditor", Q_RETURN_ARG(QVariant, form),
                                  Q_ARG(QVariant, row));
        QTest::qWait(50);
        return qobject_cast<QQuickItem*>(form.value<QObject*>());
    }

    // Opens the settings form through its link and returns the form.
    QQuickItem* openSettings()
    {
        click(find(m_view, "settingsLink"));
        QQuickItem* box = find(m_host->window()->contentItem(), "widthBox");
        for (QQuickItem* p = box; p; p = p->parentItem()) {
            if (p->property("onOk").isValid())
                return p;
        }
        return nullptr;
    }

    QStringList texts(int row) const
    {
        QStringList out;
        for (const OcrImgItemField& f : m_model->item(row)->fields())
            out << f.text;
        return out;
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new FormsTestEnv);
        m_model = new OcrImgModel(this);
        m_host.reset(new FormsHost(m_model));
        QVERIFY(m_host->window());
        QVERIFY(QTest::qWaitForWindowExposed(m_host->window()));
        m_view = m_host->create(QStringLiteral("qrc:/MainListMode.qml"),
                                {{"width", 1000}, {"height", 680}});
        QVERIFY(m_view);
        m_view->setProperty("win", QVariant::fromValue<QObject*>(m_host->window()));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        OcrProjectDb::instance(false)->closeProject();
    }

    void recognitionFillsTheLines()
    {
        // GIVEN list mode is open WHEN two pages are recognised
        QSignalSpy finished(m_model, &OcrImgModel::allFinished);
        m_model->addItems({FormsTestEnv::input(m_env->textPage("invoice.png", {"Invoice total 42 EUR"})),
                           FormsTestEnv::input(m_env->textPage("hello.png", {"Hello world"})),
                           FormsTestEnv::input(m_env->textPage("blank.png", {}))});
        // THEN the busy mask covers the view while they run
        QVERIFY(find(m_view, "busyMask")->isVisible());
        QVERIFY(!find(m_view, "settingsLink")->isVisible());
        QVERIFY(finished.wait(120000));
        QTest::qWait(50);
        QVERIFY(!find(m_view, "busyMask")->isVisible());
        QVERIFY(find(m_view, "settingsLink")->isVisible());
        // AND every image has its line with one cell per field
        for (int row = 0; row < 3; ++row) {
            QVERIFY2(m_model->item(row)->isSuc(), qPrintable(m_model->item(row)->errStr()));
            const int count = m_model->getFieldsCount(row);
            QVERIFY(count > 0 || row == 2);
            const QList<QQuickItem*> cells = cellsOf(row);
            QCOMPARE(cells.size(), count);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(cells.at(i)->property("fieldText").toString(), m_model->item(row)->field(i).text);
                QCOMPARE(cells.at(i)->width(), qreal(m_model->fieldWidth()));
            }
        }
        QVERIFY(texts(0).join(' ').contains("Invoice"));
        QVERIFY(texts(1).join(' ').contains("Hello"));
        // AND a page without words shows only its number and the edit cell
        QCOMPARE(m_model->getFieldsCount(2), 0);
        QQuickItem* blank = find(m_view, "line2");
        QVERIFY(blank);
        QVERIFY(find(blank, "indexCell"));
        QVERIFY(find(blank, "editCell"));
        QCOMPARE(cellsOf(2).size(), 0);
    }

    void openingListModeBuildsMissingFields()
    {
        // GIVEN an image whose fields were all removed
        const QList<OcrImgItemField> before = m_model->item(1)->fields();
        m_model->item(1)->setFields({});
        // WHEN list mode opens THEN its fields are built again
        QQuickItem* second = m_host->create(QStringLiteral("qrc:/MainListMode.qml"),
                                            {{"width", 500}, {"height", 300}});
        QVERIFY(second);
        QCOMPARE(m_model->item(1)->fields(), before);
        second->deleteLater();
        QTest::qWait(20);
    }

    void lowConfidenceIsHighlighted()
    {
        // GIVEN fields of confidence 89, 90 and 95
        setFieldsByHand(0, {{"Invoice", 89}, {"total", 90}, {"42 EUR", 95}});
        QTest::qWait(50);
        const QList<QQuickItem*> cells = cellsOf(0);
        QCOMPARE(cells.size(), 3);
        // THEN only the one below 90 has the yellow background
        QCOMPARE(colorOf(cells.at(0)), QColor("#FFFFAB"));
        QCOMPARE(colorOf(cells.at(1)).alpha(), 0);
        QCOMPARE(colorOf(cells.at(2)).alpha(), 0);
        // AND each cell's tooltip is its full text
        const QList<QQuickItem*> tips = findAll(cells.at(2), QString());
        bool tipFound = false;
        for (QQuickItem* t : tips)
            tipFound = tipFound || (t->property("toolTip").isValid() && t->property("text").toString() == "42 EUR");
        QVERIFY(tipFound);
        // AND the current row carries the border
        m_view->setProperty("currentRow", 1);
        QVERIFY(find(find(m_view, "line1"), "currentBorder")->isVisible());
        QVERIFY(!find(find(m_view, "line0"), "currentBorder")->isVisible());
        forms::screenshot(m_host->window(), "listmode.png");
    }

    void linesScrollSideways()
    {
        // GIVEN one image with more fields than the view is wide
        QList<QPair<QString, int>> many;
        for (int i = 0; i < 14; ++i)
            many << qMakePair(QStringLiteral("f%1").arg(i), 95);
        const QList<OcrImgItemField> kept = m_model->item(1)->fields();
        setFieldsByHand(1, many);
        QTest::qWait(20);
        QQuickItem* list = find(m_view, "lineList");
        // THEN the list is as wide as the longest line and scrolls to its end
        QCOMPARE(list->property("contentWidth").toDouble(), 40.0 + 25 + 14 * m_model->fieldWidth());
        QCOMPARE(find(m_view, "line0")->width(), list->property("contentWidth").toDouble());
        QVERIFY(list->property("contentWidth").toDouble() > list->width());
        QCOMPARE(list->property("flickableDirection").toInt(), 3); // both directions
        m_model->item(1)->setFields(kept);
        QVERIFY(ItemStore::saveItemFields(OcrProjectDb::instance(true), m_model->item(1)));
        m_model->invokeDataChanged(1, 1);
        QTest::qWait(20);
        QCOMPARE(list->property("contentWidth").toDouble(), list->width());
    }

    void editingAFieldStoresItAsCertain()
    {
        QQuickItem* form = openEditor(0);
        QVERIFY(form);
        QCOMPARE(findAll(form, "fieldRow0").size(), 1);
        QCOMPARE(colorOf(find(find(form, "fieldRow0"), "editBox")), QColor("#FFFFAB"));
        forms::screenshot(m_host->window(), "listmode_fieldeditor.png");
        // WHEN the first box is changed and the second is left unchanged
        QQuickItem* first = find(find(form, "fieldRow0"), "fieldEditor");
        QQuickItem* second = find(find(form, "fieldRow1"), "fieldEditor");
        auto* firstEdit = first->property("textEdit").value<QQuickItem*>();
        auto* secondEdit = second->property("textEdit").value<QQuickItem*>();
        firstEdit->forceActiveFocus();
        firstEdit->setProperty("text", "Invoice no");
        secondEdit->forceActiveFocus(); // the first finishes its editing
        QTest::qWait(20);
        // THEN the edited field is stored with confidence 100 and loses the highlight
        QCOMPARE(m_model->item(0)->field(0).text, QString("Invoice no"));
        QCOMPARE(m_model->item(0)->field(0).conf, 100);
        QCOMPARE(find(find(form, "fieldRow0"), "editBox")->property("color").value<QColor>().alpha(), 0);
        // WHEN OK is pressed while the second box still has the focus
        QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
        click(find(form, "okButton"));
        // THEN the untouched field keeps its confidence, the form is gone and the line is read again
        QCOMPARE(m_model->item(0)->field(1).conf, 90);
        QVERIFY(!changed.isEmpty());
        QTRY_COMPARE(findAll(m_host->window()->contentItem(), "fieldList").size(), 0);
        const QList<QQuickItem*> cells = cellsOf(0);
        QCOMPARE(cells.at(0)->property("fieldText").toString(), QString("Invoice no"));
        QCOMPARE(colorOf(cells.at(0)).alpha(), 0);
    }

    void editingWithOkStoresTheBoxBeingEdited()
    {
        QQuickItem* form = openEditor(0);
        auto* edit = find(find(form, "fieldRow2"), "fieldEditor")->property("textEdit").value<QQuickItem*>();
        edit->forceActiveFocus();
        edit->setProperty("text", "42.00 EUR");
        click(find(form, "okButton"));
        QCOMPARE(m_model->item(0)->field(2).text, QString("42.00 EUR"));
        QTRY_COMPARE(cellsOf(0).at(2)->property("fieldText").toString(), QString("42.00 EUR"));
    }

    void addTwiceAddsTwoEmptyFields()
    {
        QQuickItem* form = openEditor(1);
        const int before = m_model->getFieldsCount(1);
        click(find(form, "addButton"));
        click(find(form, "addButton"));
        QCOMPARE(m_model->getFieldsCount(1), before + 2);
        QCOMPARE(m_model->item(1)->field(before).text, QString());
        QCOMPARE(m_model->item(1)->field(before + 1).text, QString());
        QCOMPARE(m_model->item(1)->field(before + 1).conf, 100);
        QCOMPARE(findAll(form, QStringLiteral("fieldRow%1").arg(before + 1)).size(), 1);
        click(find(form, "okButton"));
        QTRY_COMPARE(cellsOf(1).size(), before + 2);
    }

    void removingRenumbersTheFields()
    {
        setFieldsByHand(1, {{"alpha", 95}, {"beta", 95}, {"gamma", 95}});
        QQuickItem* form = openEditor(1);
        // WHEN Remove of the second field is answered No THEN nothing changes
        click(find(find(form, "fieldRow1"), "removeLink"));
        QQuickItem* box = openBox(form);
        QVERIFY(box);
        QCOMPARE(box->property("text").toString(), QString("Confirm to delete the field?"));
        QCOMPARE(box->property("popContentImplicitWidth").toInt(), 350);
        click(find(box, "noButton"));
        QCOMPARE(texts(1), QStringList({"alpha", "beta", "gamma"}));
        // WHEN answered Yes THEN the fields are renumbered in the view
        click(find(find(form, "fieldRow1"), "removeLink"));
        click(find(openBox(form), "yesButton"));
        QCOMPARE(texts(1), QStringList({"alpha", "gamma"}));
        QTRY_COMPARE(findAll(form, "fieldRow2").size(), 0);
        QQuickItem* row1 = find(form, "fieldRow1");
        QCOMPARE(row1->property("ftext").toString(), QString("gamma"));
        click(find(form, "okButton"));
        QTRY_COMPARE(cellsOf(1).size(), 2);
    }

    void changingOnlyTheWidthKeepsTheEdits()
    {
        QPointer<QQuickItem> form = openSettings();
        QVERIFY(form);
        QObject* widthBox = find(form, "widthBox");
        widthBox->setProperty("value", 150);
        click(find(form, "okButton"));
        QVERIFY(!openBox(m_host->window()->contentItem()));
        QCOMPARE(m_model->fieldWidth(), 150);
        QCOMPARE(m_model->fieldCspan(), 3);
        QCOMPARE(m_model->item(0)->field(0).text, QString("Invoice no"));
        QTRY_COMPARE(findAll(m_host->window()->contentItem(), "widthBox").size(), 0);
        QCOMPARE(cellsOf(0).at(0)->width(), 150.0);
        // WHEN the form is confirmed unchanged THEN it just closes
        form = openSettings();
        QVERIFY(form);
        click(find(form, "okButton"));
        QVERIFY(!openBox(m_host->window()->contentItem()));
        QTRY_VERIFY(!form);
        QCOMPARE(m_model->fieldWidth(), 150);
        QCOMPARE(m_model->item(0)->field(0).text, QString("Invoice no"));
    }

    void changingTheSpacingAsksAndRebuilds()
    {
        QQuickItem* form = openSettings();
        find(form, "spacingBox")->setProperty("value", 100);
        // WHEN OK is answered No THEN nothing changes and the form stays open
        click(find(form, "okButton"));
        QQuickItem* box = openBox(m_host->window()->contentItem());
        QVERIFY(box);
        QCOMPARE(box->property("text").toString(),
                 QString("This operation will clear all modifications. Want to continue?"));
        QCOMPARE(box->property("popContentImplicitWidth").toInt(), 400);
        click(find(box, "noButton"));
        QCOMPARE(m_model->fieldCspan(), 3);
        QCOMPARE(texts(1), QStringList({"alpha", "gamma"}));
        QVERIFY(find(form, "spacingBox"));
        // WHEN answered Yes THEN every item's fields are rebuilt from its results
        click(find(form, "okButton"));
        click(find(openBox(m_host->window()->contentItem()), "yesButton"));
        QCOMPARE(m_model->fieldCspan(), 100);
        QVERIFY(!texts(0).contains("Invoice no"));
        QVERIFY(texts(1).join(' ').contains("Hello"));
        QTRY_COMPARE(findAll(m_host->window()->contentItem(), "spacingBox").size(), 0);
        QCOMPARE(cellsOf(1).size(), m_model->getFieldsCount(1));
    }

    void theProjectHoldsWhatTheViewShows()
    {
        // GIVEN an edit after the rebuild
        QQuickItem* form = openEditor(0);
        click(find(form, "addButton"));
        click(find(form, "okButton"));
        const QList<OcrImgItemField> first = m_model->item(0)->fields();
        const QList<OcrImgItemField> second = m_model->item(1)->fields();
        // WHEN the project is read back into a second list
        const QString path = OcrProjectDb::instance(false)->filePath();
        OcrImgModel reread;
        QCOMPARE(reread.loadProject(path), QString());
        // THEN fields and settings are as shown
        QCOMPARE(reread.total(), 3);
        QCOMPARE(reread.item(0)->fields(), first);
        QCOMPARE(reread.item(1)->fields(), second);
        QCOMPARE(reread.fieldWidth(), 150);
        QCOMPARE(reread.fieldCspan(), 100);
    }
};

QTEST_MAIN(TestFormsListMode)
#include "tst_forms_listmode.moc"
