// The long-text preview: word wrap by character advances, stored text, scrolling.
#include "kit_test_support.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using kit_test::TestForm;

namespace {

// A memo whose text area holds exactly `columns` characters of a fixed-pitch font, shown.
struct Fixture {
    explicit Fixture(int columns) {
        memo = new kit::PreviewMemo(&form, "Preview");
        QFont font(QStringLiteral("Liberation Mono"));
        font.setPixelSize(12);
        font.setStyleHint(QFont::Monospace);
        memo->setFont(font);
        const int text = static_cast<int>(std::ceil(columns * QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'))));
        form.resize(400, 300);
        form.show();
        memo->SetBounds(0, 0, 100, 80);
        const int frameAndBar = memo->width() - memo->viewport()->width();
        memo->SetBounds(0, 0, frameAndBar + 4 + text, 80);  // 2 pixels of margin each side
        EXPECT_TRUE(kit_test::WaitFor([&] { return memo->viewport()->width() == 4 + text; }));
    }
    TestForm form;
    kit::PreviewMemo* memo;
};

TEST(PreviewMemo, WrapsWordsAtTheWidth) {
    Fixture f(10);
    struct Case { QString text; QStringList lines; };
    const Case cases[] = {
        {"", {""}},
        {"01 23 45 67 89", {"01 23 45 ", "67 89"}},
        {"0123456789abcdef", {"0123456789", "abcdef"}},      // no blank: cut at the width
        {"0123456789 x", {"0123456789 ", "x"}},             // an overflowing blank stays
        {"ab\r\ncd\rfe\n", {"ab", "cd", "fe", ""}},          // each break is one line end
        {QString("ab") + QChar(0) + "cd", {"ab"}},         // cut at U+0000
        {QString("012345678") + QString::fromUcs4(U"\U0001F600") + "x",
         {"012345678", QString::fromUcs4(U"\U0001F600") + "x"}},  // a pair stays whole
    };
    for (const auto& c : cases) {
        f.memo->SetText(c.text);
        EXPECT_EQ(f.memo->Lines(), c.lines) << c.text.toStdString();
    }
    f.memo->SetText("ab\r\ncd");
    EXPECT_EQ(f.memo->Text(), "ab\ncd");
}

TEST(PreviewMemo, LongTextScrollsAndRewrapsOnResize) {
    Fixture f(10);
    QString text;
    for (int i = 0; i < 1000; ++i) text += "0123 ";
    f.memo->SetText(text);
    EXPECT_EQ(f.memo->LineCount(), 500);
    QScrollBar* bar = f.memo->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 500 - bar->pageStep());
    EXPECT_GT(bar->pageStep(), 0);
    f.memo->SetFocus();
    QTest::keyClick(f.memo, Qt::Key_PageDown);
    EXPECT_EQ(f.memo->TopLine(), bar->pageStep());
    f.memo->SetText(text);  // a new text starts at the top
    EXPECT_EQ(f.memo->TopLine(), 0);

    f.memo->resize(f.memo->width() + static_cast<int>(5 * QFontMetricsF(f.memo->font()).horizontalAdvance(QLatin1Char('0'))),
                   f.memo->height());
    EXPECT_TRUE(kit_test::WaitFor([&] { return f.memo->LineCount() == 334; }));  // three words a line
}

}  // namespace
