// SPDX-License-Identifier: MIT

// What the keys of a keystroke call stand for: the one rule every backend types by.

#include "core/forwardfilter.h"
#include "core/keystring.h"
#include "core/keystrokeoutput.h"

#include <QTest>

using rz::KeyString;
using Kind = rz::KeyString::Kind;

class TestKeyString : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void theForwardFilterSendsTheEnterToken();
};

void TestKeyString::parse_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("characters");
    // Only the whole string "{ENTER}", in any case, is Enter, and it carries no characters.
    QTest::newRow("Enter") << "{ENTER}" << Kind::Enter << "";
    QTest::newRow("Enter in lower case") << "{enter}" << Kind::Enter << "";
    QTest::newRow("Enter in mixed case") << "{Enter}" << Kind::Enter << "";
    QTest::newRow("one digit") << "7" << Kind::Characters << "7";
    QTest::newRow("a weight") << "-12,345" << Kind::Characters << "-12,345";
    QTest::newRow("nothing") << "" << Kind::Characters << "";
    // A brace alone is plain text.
    QTest::newRow("an opening brace alone") << "{" << Kind::Characters << "{";
    QTest::newRow("a closing brace alone") << "}" << Kind::Characters << "}";
    QTest::newRow("the word ENTER") << "ENTER" << Kind::Characters << "ENTER";
    // Anything before or after the token makes the whole string plain text, kept exactly as given.
    QTest::newRow("Enter token with a blank") << "{ENTER} " << Kind::Characters << "{ENTER} ";
    QTest::newRow("Enter token inside text") << "1{ENTER}" << Kind::Characters << "1{ENTER}";
    // A whole string in braces that does not spell ENTER is an unknown name, with no characters.
    QTest::newRow("another key name") << "{TAB}" << Kind::UnknownName << "";
    QTest::newRow("empty braces") << "{}" << Kind::UnknownName << "";
    QTest::newRow("Enter spelt wrong") << "{ENTRE}" << Kind::UnknownName << "";
}

void TestKeyString::parse()
{
    QFETCH(QString, keys);
    QFETCH(Kind, kind);
    QFETCH(QString, characters);
    const KeyString parsed = KeyString::parse(keys);
    QCOMPARE(parsed.kind, kind);
    QCOMPARE(parsed.characters, characters);
    QCOMPARE(KeyString::isEnter(keys), kind == Kind::Enter);
    // toType() throws KeystrokeError for an unknown name and otherwise gives the same kind and
    // characters as parse().
    if (kind == Kind::UnknownName) {
        QVERIFY_THROWS_EXCEPTION(rz::KeystrokeError, KeyString::toType(keys));
    } else {
        QCOMPARE(KeyString::toType(keys).kind, kind);
        QCOMPARE(KeyString::toType(keys).characters, characters);
    }
}

void TestKeyString::theForwardFilterSendsTheEnterToken()
{
    bool lineEndSent = false;
    // "5\r\n" gives two keystrokes: the digit, then the Enter token itself, KeyString::enter(),
    // which parse() reads back as Enter.
    const QList<rz::Keystroke> keys = rz::filterPiece("5\r\n", lineEndSent);
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(1).keys, KeyString::enter());
    QCOMPARE(KeyString::parse(keys.at(1).keys).kind, Kind::Enter);
    QVERIFY(keys.at(1).isEnter());
    QVERIFY(!keys.at(0).isEnter());
}

QTEST_GUILESS_MAIN(TestKeyString)
#include "test_keystring.moc"
