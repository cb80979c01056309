#include "formats/codec.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

TEST(Codec, RoundTripsChineseThroughGbk) {
    const QString text = QStringLiteral("中文数据库 ABC-123");
    auto gbk = rt::toGbk(text);
    ASSERT_TRUE(gbk);
    EXPECT_EQ(gbk->left(4), QByteArray::fromHex("D6D0CEC4"));
    auto back = rt::fromGb18030(*gbk);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
}

TEST(Codec, RefusesCharactersOutsideGbkWithTheirPosition) {
    rt::CodecError err;
    EXPECT_FALSE(rt::toGbk(QStringLiteral("ab中\U0001F600"), &err));
    EXPECT_EQ(err.offset, 3);
}

TEST(Codec, RefusesMalformedBytesWithTheirOffset) {
    rt::CodecError err;
    EXPECT_FALSE(rt::fromGb18030(QByteArray::fromHex("D6D0FFFF"), &err));
    EXPECT_EQ(err.offset, 2);
    // A lead byte cut off at the end of the input.
    EXPECT_FALSE(rt::fromGb18030(QByteArray::fromHex("41D6"), &err));
}

TEST(Codec, ReadsTwoByteSequencesOutsideTheBasicPlane) {
    // A few two-byte GB18030 codes (FE51, FE6C …) stand for characters
    // beyond U+FFFF; they read as such and write back as the same bytes.
    const QByteArray bytes("x\xFE\x6C" "y\xFE\x51", 6);
    auto text = rt::fromGb18030(bytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 6);   // two surrogate pairs
    EXPECT_TRUE(text->at(1).isHighSurrogate());
    EXPECT_EQ(rt::toGb18030(*text), bytes);
}

TEST(Codec, ReadsGb18030FourByteSequences) {
    QStringEncoder enc("GB18030");
    QByteArray bytes = enc.encode(QStringLiteral("x\U0001F600y"));
    auto back = rt::fromGb18030(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, QStringLiteral("x\U0001F600y"));
}

TEST(Codec, TheEuroSignTravelsAsCodePage936WritesIt) {
    // Windows' code page 936 and GBK writers put "€" as the single byte 0x80;
    // GB18030 proper has it at A2E3.  Both read back as "€", and it is written
    // as 0x80, so whatever this program writes it can read again.
    EXPECT_EQ(rt::toGbk(QStringLiteral("€")), QByteArray("\x80", 1));
    EXPECT_EQ(rt::fromGb18030(QByteArray("a\x80" "b", 3)), QStringLiteral("a€b"));
    EXPECT_EQ(rt::fromGb18030(QByteArray("\xA2\xE3", 2)), QStringLiteral("€"));
    EXPECT_EQ(rt::fromGb18030(*rt::toGbk(QStringLiteral("价格€5"))), QStringLiteral("价格€5"));
}

TEST(Codec, MeasuresWidthsInGbkBytes) {
    EXPECT_EQ(rt::gbkLength(u"abc"), 3);
    EXPECT_EQ(rt::gbkLength(u"单位abc"), 7);
    EXPECT_EQ(rt::gbkLeft(u"单位abc", 3), QStringLiteral("单"));
    EXPECT_EQ(rt::gbkLeft(u"单位abc", 5), QStringLiteral("单位a"));
    EXPECT_EQ(rt::gbkLeft(u"", 5), QString());
}

TEST(Codec, TellsUtf8FromOtherBytes) {
    EXPECT_TRUE(rt::isValidUtf8(QByteArray("plain ascii")));
    EXPECT_TRUE(rt::isValidUtf8(QStringLiteral("中文").toUtf8()));
    EXPECT_FALSE(rt::isValidUtf8(*rt::toGbk(QStringLiteral("中文"))));
    EXPECT_FALSE(rt::isValidUtf8(QByteArray::fromHex("E4B8")));    // cut short
    EXPECT_FALSE(rt::isValidUtf8(QByteArray::fromHex("C0AF")));    // overlong
}

} // namespace
