// The platform's message catalog: every language, the Portuguese default and
// fallback, one-pass argument substitution, and the conversions raising their
// errors in the current language.

#include "platform/format/Format.h"
#include "platform/format/Messages.h"

#include <gtest/gtest.h>

namespace {

struct LanguageReset : ::testing::Test {
    void TearDown() override { msg::setLanguage(1); }
};

QString floatError(const QString& text) {
    try {
        fmt::strToFloat(text, fmt::FormatSettings{});
    } catch (const fmt::ConvertError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

using Messages = LanguageReset;

TEST_F(Messages, ConversionErrorsFollowTheCurrentLanguage) {
    EXPECT_EQ(msg::language(), 1);  // Portuguese by default
    struct Case {
        int language;
        int expectedLanguage;
        QString text;
    };
    const Case cases[] = {
        {1, 1, "'abc' não é um valor numérico válido"},
        {2, 2, "'abc' no es un valor numérico válido"},
        {3, 3, "'abc' is not a valid floating point value"},
        {0, 1, "'abc' não é um valor numérico válido"},
        {9, 1, "'abc' não é um valor numérico válido"},
    };
    for (const Case& c : cases) {
        msg::setLanguage(c.language);
        EXPECT_EQ(msg::language(), c.expectedLanguage) << c.language;
        EXPECT_EQ(floatError(QStringLiteral("abc")), c.text) << c.language;
    }
}

TEST_F(Messages, ArgumentsAreSubstitutedOnceAndInPlace) {
    // A value that holds "%2" is shown as typed, not replaced by the field name.
    EXPECT_EQ(msg::text(msg::Id::FieldInvalidFloat, {QStringLiteral("5%2"), QStringLiteral("QTDE")}),
              QStringLiteral("'5%2' não é um valor numérico válido para o campo 'QTDE'"));
    EXPECT_EQ(msg::textIn(3, msg::Id::InvalidDateParts, {"31", "2", "2026"}),
              QStringLiteral("Invalid date: day 31, month 2, year 2026"));
    // Missing arguments leave their markers.
    EXPECT_EQ(msg::textIn(3, msg::Id::FieldRequired), QStringLiteral("Field '%1' must have a value"));
}

TEST_F(Messages, EveryMessageExistsInEveryLanguage) {
    for (int id = 0; id < int(msg::Id::Count_); ++id)
        for (int language = 1; language <= 3; ++language)
            EXPECT_FALSE(msg::textIn(language, msg::Id(id)).isEmpty()) << id << " " << language;
}

}  // namespace
