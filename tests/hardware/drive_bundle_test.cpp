// Drive bundles without a disk: the regular-expression matcher and the configuration held by a
// model's entry of the drive attribute database (fixture file). The lookups through the
// appliance's paths are in drive_bundle_sbtest.cpp.
#include <velshw/drive_bundle.h>

#include "drive_bundle/velshw_drive_bundle_internal.h"
#include "velshw_json.h"

#include <gtest/gtest.h>

#include <regex.h>
#include <string>

namespace {

// The whole flag asks that the match span the entire text. In "xabc" the match starts at offset 1
// and in "abcd" it ends at 3 of 4 characters, so both are found with whole 0 or refused with whole
// 1. REG_NOSUB suppresses the offsets, so whole cannot be confirmed then and the answer is 0.
TEST(VELSRegexMatch, Cases) {
    struct Case {
        const char *text, *pattern;
        int cflags, whole, match;
    } cases[] = {
        {"xabc", "abc", REG_EXTENDED, 0, 1},
        {"xabc", "abc", REG_EXTENDED, 1, 0},
        {"abc", "abc", REG_EXTENDED, 1, 1},
        {"abcd", "abc", REG_EXTENDED, 1, 0},
        {"ABC", "abc", REG_EXTENDED, 0, 0},
        {"ABC", "abc", REG_EXTENDED | REG_ICASE, 0, 1},
        {"WD40EFRX", "WD[0-9]+EFRX", REG_EXTENDED, 1, 1},
        {"WD40EFRX", "WD[0-9]+EFRX", 0, 0, 0}, // "+" is literal in a basic expression
        {"abc", "(", REG_EXTENDED, 0, 0},      // does not compile
        {"abc", "[", REG_EXTENDED, 0, 0},
        {nullptr, "abc", REG_EXTENDED, 0, 0},
        {"abc", nullptr, REG_EXTENDED, 0, 0},
        {"abc", "b", REG_EXTENDED | REG_NOSUB, 0, 1},
        {"abc", "abc", REG_EXTENDED | REG_NOSUB, 1, 0}, // no positions to check
        {"", "^$", REG_EXTENDED, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "(null)") + " ~ " +
                     (c.pattern ? c.pattern : "(null)"));
        EXPECT_EQ(VELSRegexMatch(c.text, c.pattern, c.cflags, 0, c.whole), c.match);
    }
    // REG_NOTBOL stops "^" from matching at the start of the text. The result 0 shows that the
    // execution flags reach the matcher.
    EXPECT_EQ(VELSRegexMatch("abc", "^abc", REG_EXTENDED, REG_NOTBOL, 0), 0);
}

class ModelConf : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use db_ without
    // checking it.
    void SetUp() override {
        db_.reset(velshw::JsonLoadFile(
            (std::string(VELS_FIXTURES) + "/drive_attribute/drive_attribute.db").c_str()));
        ASSERT_TRUE(db_);
    }
    // Returns -100 when the fixture file lacks the model, so that a wrong name in a test is not
    // taken for a broken entry (-1). The entry is borrowed from db_; a configuration that is
    // returned belongs to the caller.
    int Get(const char *model, DRIVE_BUNDLE_MODEL_CONF **conf) {
        json_object *entry = nullptr;
        if (!json_object_object_get_ex(db_.get(), model, &entry))
            return -100;
        return velshw::DriveBundleModelConfFromObject(entry, conf);
    }
    velshw::JsonPtr db_;
};

TEST_F(ModelConf, BundleModelInListOrder) {
    DRIVE_BUNDLE_MODEL_CONF *conf = nullptr;
    ASSERT_EQ(Get("VX HAT5300-8T", &conf), DRIVE_BUNDLE_CONF_FOUND);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->reserve, 7);
    EXPECT_EQ(conf->badBlockThreshold, 50);
    // Read as average erase count, power-on hours, later bad blocks; each put at the head.
    struct Want {
        // The shift matches the lowest bit of the mask: 0xffff00000000 covers bits 32 to 47 and
        // goes with shift 32.
        int kind, id, shift;
        unsigned long long mask;
    } want[] = {
        {DRIVE_BUNDLE_ATTR_LATER_BAD_BLOCK_COUNT, 5, 32, 0xffff00000000ULL},
        {DRIVE_BUNDLE_ATTR_POWER_ON_HOUR, 9, 0, 0xFFFFFFFFFFFFULL},
        {DRIVE_BUNDLE_ATTR_AVG_ERASE_COUNT, 173, 0, 0xFFFFFFFFULL},
    };
    const DRIVE_BUNDLE_SMART_ATTR *a = conf->pAttrs;
    for (const Want &w : want) {
        // A list that is too short stops the test here, before the null element is read.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->kind, w.kind);
        EXPECT_EQ(a->id, w.id);
        EXPECT_EQ(a->shift, w.shift);
        EXPECT_EQ(a->mask, w.mask);
        a = a->next;
    }
    EXPECT_EQ(a, nullptr);
    // The free function takes the pointer's address and sets it to null, which lets the same
    // variable be used for the next model.
    VELSDriveBundleModelConfFree(&conf);
    EXPECT_EQ(conf, nullptr);

    ASSERT_EQ(Get("VX SAT5210-480G", &conf), DRIVE_BUNDLE_CONF_FOUND);
    // A missing threshold reads as 0 and the model is still accepted, whereas the
    // THRESHOLD-AS-TEXT entry below fails as a whole.
    EXPECT_EQ(conf->badBlockThreshold, 0); // absent
    VELSDriveBundleModelConfFree(&conf);
}

TEST_F(ModelConf, NotBundleAndBrokenEntries) {
    struct Case {
        const char *model;
        int result;
    } cases[] = {
        {"ST4000NE001", DRIVE_BUNDLE_CONF_NOT_BUNDLE},
        {"NO-FLAG", DRIVE_BUNDLE_CONF_NOT_BUNDLE},
        {"NO-RESERVE", -1},
        {"RESERVE-AS-TEXT", -1},
        {"NO-ATTRS", -1},
        {"MISSING-POWER-ON", -1},
        {"BAD-MASK", -1},
        {"THRESHOLD-AS-TEXT", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        DRIVE_BUNDLE_MODEL_CONF *conf = nullptr;
        EXPECT_EQ(Get(c.model, &conf), c.result);
        EXPECT_EQ(conf, nullptr); // complete or absent
    }
}

TEST(VELSDriveBundleSmartAttrGet, Members) {
    // The mask is hexadecimal text with an optional prefix. Sixteen digits fill 64 bits and a
    // seventeenth is refused, not clamped. A sign or a leading blank is refused as well, although
    // strtoull would take both. The id 4294967297 is 2^32 + 1 and would turn into 1 if it were cut
    // to 32 bits.
    struct Case {
        const char *json;
        int result;
        unsigned long long mask;
    } cases[] = {
        {R"({"a": {"id": 1, "mask": "ff", "shift": 2}})", 0, 0xff},
        {R"({"a": {"id": 1, "mask": "0XFF", "shift": 2}})", 0, 0xff},
        {R"({"a": {"id": 1, "mask": "ffffffffffffffff", "shift": 0}})", 0, ~0ULL},
        {R"({"a": {"id": 1, "mask": "1ffffffffffffffff", "shift": 0}})", -1, 0},
        {R"({"a": {"id": 1, "mask": "", "shift": 0}})", -1, 0},
        {R"({"a": {"id": 1, "mask": "-1", "shift": 0}})", -1, 0},
        {R"({"a": {"id": 1, "mask": " ff", "shift": 0}})", -1, 0},
        {R"({"a": {"id": 1, "mask": 255, "shift": 0}})", -1, 0},
        {R"({"a": {"id": "1", "mask": "ff", "shift": 0}})", -1, 0},
        {R"({"a": {"id": 1, "mask": "ff"}})", -1, 0},
        {R"({"a": {"id": 4294967297, "mask": "ff", "shift": 0}})", -1, 0},
        {R"({"a": 5})", -1, 0},
        {R"({"b": {"id": 1, "mask": "ff", "shift": 2}})", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        velshw::JsonPtr obj(json_tokener_parse(c.json));
        // The text itself must parse, so that a -1 below comes from the check of the members and
        // not from broken JSON.
        ASSERT_TRUE(obj);
        // A non-null dummy that is not dereferenced. It shows that the function writes the out
        // pointer on failure too, where null is expected.
        DRIVE_BUNDLE_SMART_ATTR *attr = reinterpret_cast<DRIVE_BUNDLE_SMART_ATTR *>(1);
        EXPECT_EQ(
            VELSDriveBundleSmartAttrGet(obj.get(), "a", DRIVE_BUNDLE_ATTR_POWER_ON_HOUR, &attr),
            c.result);
        if (c.result == 0) {
            ASSERT_NE(attr, nullptr);
            EXPECT_EQ(attr->mask, c.mask);
            EXPECT_EQ(attr->kind, DRIVE_BUNDLE_ATTR_POWER_ON_HOUR);
            EXPECT_EQ(attr->next, nullptr);
            // A single attribute belongs to the caller and is released with plain free; it is in
            // no configuration's list.
            free(attr);
        } else {
            EXPECT_EQ(attr, nullptr);
        }
    }
}

} // namespace
