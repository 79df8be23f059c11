/*
 * Checks the connection-string helpers: building a Provider/Data Source string from a path,
 * quoting one value, and parsing text back into a map keyed by lowercased names. A parameterised
 * round trip feeds each awkward path through build and then parse, and demands exactly two keys
 * with the path unchanged. Fixed cases pin the bare form of plain values, the doubling of quotes,
 * tolerance of other programs' spacing, case and empty segments, and that malformed text throws a
 * Failure numbered ProviderFailure.
 */
#include "catalogue/provider/connection_string.h"
#include "common/failure.h"

#include <gtest/gtest.h>

using namespace tolvex::provider;

namespace {

// Paths that would break or extend a naively built string.
const char *const nastyPaths[] = {
    "/home/ana/DBTAB.MDB",
    "/datos/mis documentos/DBTAB.MDB",
    "C:\\Programa\\DBTAB.MDB",
    "/tmp/a;b/DBTAB.MDB",
    "/tmp/x=y/DBTAB.MDB",
    "/tmp/comilla\"doble/DBTAB.MDB",
    "/tmp/\"\"/DBTAB.MDB",
    "/tmp/'simple'/DBTAB.MDB",
    "/tmp/x;Provider=Otro;Data Source=/etc/passwd",
    "/tmp/x\";Provider=Otro;y=\"",
    "\"/tmp/entre comillas\"",
    "'",
    " /tmp/blanco inicial",
    "/tmp/blanco final ",
    "\t/tmp/tab",
    "/tmp/año/ÑANDÚ €.mdb",
    ";",
    "=",
    "a==b;;c",
};

// Has no members; it exists only so TEST_P can take each path from nastyPaths as its parameter.
class RoundTrip : public testing::TestWithParam<const char *>
{
};

TEST_P(RoundTrip, DataSourceComesBackExactlyAndAddsNothing)
{
    const std::string path = GetParam();
    const std::string text = buildConnectionString("Microsoft.Jet.OLEDB.4.0", path);
    const auto attributes = parseConnectionString(text);
    // Exactly two entries: a ';' or '=' inside the path must not leak out as a key of its own, as
    // "Provider=Otro" would from an unquoted path.
    ASSERT_EQ(attributes.size(), 2u) << text;
    EXPECT_EQ(attributes.at("provider"), "Microsoft.Jet.OLEDB.4.0");
    // Unquoted values lose their surrounding blanks (see the next test), so a path with a leading
    // blank or tab only comes back whole if the builder quoted it.
    EXPECT_EQ(attributes.at("data source"), path) << text;
}

INSTANTIATE_TEST_SUITE_P(NastyPaths, RoundTrip, testing::ValuesIn(nastyPaths));

TEST(ConnectionString, PlainValuesStayUnquoted)
{
    EXPECT_EQ(buildConnectionString("Microsoft.Jet.OLEDB.4.0", "/home/ana/DBTAB.MDB"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/home/ana/DBTAB.MDB");
    // The semicolon forces quotes here, while the plain path above stays bare.
    EXPECT_EQ(quoteConnectionValue("a;b"), "\"a;b\"");
    // A double quote inside the value is doubled within the surrounding quotes: di "hola" becomes
    // "di ""hola""".
    EXPECT_EQ(quoteConnectionValue("di \"hola\""), "\"di \"\"hola\"\"\"");
}

TEST(ConnectionString, ParsesWhatOtherProgramsWrite)
{
    // Keys match in any case, blanks around keys and bare values are dropped, ";;" and a trailing
    // ";" are skipped, and single quotes also delimit a value.
    const auto a = parseConnectionString(
        "  PROVIDER = Microsoft.Jet.OLEDB.4.0 ;;data source='C:\\a b\\DBTAB.MDB';Persist Security Info=False;");
    EXPECT_EQ(a.at("provider"), "Microsoft.Jet.OLEDB.4.0");
    EXPECT_EQ(a.at("data source"), "C:\\a b\\DBTAB.MDB");
    EXPECT_EQ(a.at("persist security info"), "False");

    // A blank between the closing quote and ';' is allowed.
    const auto b = parseConnectionString("Data Source=\"x\"\"y\" ; Provider=p");
    EXPECT_EQ(b.at("data source"), "x\"y");
    EXPECT_EQ(b.at("provider"), "p");

    EXPECT_TRUE(parseConnectionString("").empty());
    // Nothing after '=' gives an empty value, not a missing key.
    EXPECT_EQ(parseConnectionString("Data Source=").at("data source"), "");
    // A repeated key: the last one counts.
    EXPECT_EQ(parseConnectionString("Provider=a;Provider=b").at("provider"), "b");
}

TEST(ConnectionString, MalformedStringsAreRejected)
{
    // The cases are an unclosed quote, text after a closing quote, a key with no '=', an empty
    // key, and a single-quoted value that ends still inside its quotes.
    for (const char *text :
         {"Data Source=\"sin cerrar", "Data Source=\"a\"b", "Provider", "Provider=x;=y", "Data Source='a''"}) {
        try {
            parseConnectionString(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const tolvex::Failure &failure) {
            EXPECT_EQ(failure.number(), tolvex::errors::ProviderFailure) << text;
        }
    }
}

}   // namespace
