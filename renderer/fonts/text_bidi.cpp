/*
 * Resolves implicit bidi embedding levels for one paragraph of UTF-32 code points. Each character
 * first gets a coarse class from its code point, general category and script. One pass resolves
 * marks and European numbers from what precedes them, a second settles runs of neutrals from their
 * neighbours, and a last maps each class to level 0, 1 or 2 against the paragraph level. The
 * passes rewrite one class array in place, so each sees what the previous left.
 */
#include "renderer/fonts/text_bidi.h"

#include <hb.h>

#include <vector>

namespace {

// The bidi classes that the implicit rules tell apart.
enum Class : uint8_t { L, R, AL, EN, AN, NSM, N };

// Scripts whose letters are strong right to left (R); the Arabic group is tested before these in
// classOf and becomes AL.
bool rightToLeftScript(hb_script_t script)
{
    switch(script) {
    case HB_SCRIPT_HEBREW:
    case HB_SCRIPT_SAMARITAN:
    case HB_SCRIPT_MANDAIC:
    case HB_SCRIPT_NKO:
    case HB_SCRIPT_ADLAM:
    case HB_SCRIPT_MENDE_KIKAKUI:
    case HB_SCRIPT_CYPRIOT:
    case HB_SCRIPT_PHOENICIAN:
    case HB_SCRIPT_KHAROSHTHI:
    case HB_SCRIPT_OLD_SOUTH_ARABIAN:
    case HB_SCRIPT_OLD_NORTH_ARABIAN:
    case HB_SCRIPT_AVESTAN:
    case HB_SCRIPT_IMPERIAL_ARAMAIC:
    case HB_SCRIPT_INSCRIPTIONAL_PARTHIAN:
    case HB_SCRIPT_INSCRIPTIONAL_PAHLAVI:
    case HB_SCRIPT_PSALTER_PAHLAVI:
    case HB_SCRIPT_LYDIAN:
    case HB_SCRIPT_NABATAEAN:
    case HB_SCRIPT_PALMYRENE:
    case HB_SCRIPT_HATRAN:
    case HB_SCRIPT_MANICHAEAN:
    case HB_SCRIPT_OLD_HUNGARIAN:
    case HB_SCRIPT_OLD_SOGDIAN:
    case HB_SCRIPT_SOGDIAN:
    case HB_SCRIPT_ELYMAIC:
    case HB_SCRIPT_CHORASMIAN:
    case HB_SCRIPT_YEZIDI:
        return true;
    default:
        return false;
    }
}

bool arabicScript(hb_script_t script)
{
    return script == HB_SCRIPT_ARABIC || script == HB_SCRIPT_SYRIAC || script == HB_SCRIPT_THAANA
        || script == HB_SCRIPT_HANIFI_ROHINGYA;
}

Class classOf(hb_unicode_funcs_t* unicode, uint32_t c)
{
    switch(c) {
    case 0x200E: return L;  // left-to-right mark
    case 0x200F: return R;  // right-to-left mark
    case 0x061C: return AL; // Arabic letter mark
    default: break;
    }

    // This range and the two listed code points are Arabic numbers here, tested before the general
    // category, which would make decimal digits EN.
    if((c >= 0x0660 && c <= 0x0669) || c == 0x066B || c == 0x066C)
        return AN;
    const auto category = hb_unicode_general_category(unicode, c);
    switch(category) {
    case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
        return EN;
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return NSM;
    case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_LETTER_NUMBER:
    // These take their direction from the script: AL for the Arabic group, R for the other
    // right-to-left scripts; otherwise other-numbers are neutral and the rest L.
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_NUMBER: {
        const auto script = hb_unicode_script(unicode, c);
        if(arabicScript(script))
            return AL;
        if(rightToLeftScript(script))
            return R;
        if(category == HB_UNICODE_GENERAL_CATEGORY_OTHER_NUMBER)
            return N;
        return L;
    }
    default:
        return N;
    }
}

// The strong direction a class counts as among neutrals (N1): numbers count as right to left.
bool countsAsRtl(Class c)
{
    return c == R || c == AN || c == EN;
}

} // namespace

extern "C" void text_bidi_levels(const uint32_t* text, int length, uint8_t base, uint8_t* levels)
{
    if(length <= 0)
        return;
    // Only the low bit counts, so any odd base is right to left and any even one left to right.
    base &= 1;
    auto unicode = hb_unicode_funcs_get_default();
    std::vector<Class> classes(length);
    bool anyRtl = false;
    for(int i = 0; i < length; ++i) {
        classes[i] = classOf(unicode, text[i]);
        anyRtl |= classes[i] == R || classes[i] == AL || classes[i] == AN;
    }

    // Without R, AL or AN, a left-to-right paragraph has nothing above level 0 (every European
    // number follows the L start and becomes L), so all levels are written 0 at once.
    if(!anyRtl && base == 0) {
        for(int i = 0; i < length; ++i)
            levels[i] = 0;
        return;
    }

    // W1-W3, W7: a mark takes the class before it; a European number after an Arabic letter is an
    // Arabic number, after a left-to-right letter it is left to right; Arabic letters are R.
    const Class sos = base ? R : L;
    Class previous = sos;
    Class lastStrong = sos;
    for(int i = 0; i < length; ++i) {
        auto& c = classes[i];
        // previous holds the class before the AL-to-R step below, so a mark after an Arabic letter
        // becomes AL and then R.
        if(c == NSM)
            c = previous;
        if(c == EN) {
            // lastStrong starts at the paragraph's direction, so a leading number is L in a
            // left-to-right paragraph and stays EN in a right-to-left one.
            if(lastStrong == AL)
                c = AN;
            else if(lastStrong == L)
                c = L;
        }

        if(c == L || c == R || c == AL)
            lastStrong = c;
        previous = c;
        if(c == AL)
            c = R;
    }

    // N1-N2: a run of neutrals between two strong directions that agree takes that direction,
    // otherwise the paragraph's.
    for(int i = 0; i < length;) {
        if(classes[i] != N) {
            ++i;
            continue;
        }

        int j = i;
        while(j < length && classes[j] == N)
            ++j;
        // Example, base 0, Hebrew letter, space, digit: classes R N EN; both neighbours count as
        // right to left, so the space becomes R, while between L and R it would take the
        // paragraph's L.
        const bool before = i == 0 ? base : countsAsRtl(classes[i - 1]);
        const bool after = j == length ? base : countsAsRtl(classes[j]);
        const Class resolved = before == after ? (before ? R : L) : (base ? R : L);
        for(int k = i; k < j; ++k)
            classes[k] = resolved;
        i = j;
    }

    // I1-I2.
    for(int i = 0; i < length; ++i) {
        const auto c = classes[i];
        // In a left-to-right paragraph R goes to 1 and numbers to 2; in a right-to-left one R
        // stays at 1 and L, EN and AN rise to 2.
        if(base == 0)
            levels[i] = c == R ? 1 : (c == AN || c == EN) ? 2 : 0;
        else
            levels[i] = c == R ? 1 : 2;
    }
}
