// SPDX-License-Identifier: MIT
#include "common_characters.h"

#include <iconv.h>

#include <bitset>
#include <string>
#include <string_view>

#include "code_page_table.h"
#include "iconv_pool.h"

namespace kalvex::codepage::detail {
namespace {

// Sorts ideographs and Hangul syllables into three tiers by means of bit sets, one bit for each
// code point counted from the start of its block. The first lookup inside a block builds all the
// sets: the top ones from the lists written here, the common ones by decoding rows of two-byte
// codes through iconv. Later lookups only test bits, the top set before the common one, so a
// character in both is top.
constexpr char32_t kIdeographFirst = 0x4E00;
// One past the last character, as is kHangulEnd, so end minus first is the size of the set.
constexpr char32_t kIdeographEnd = 0xA000;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulEnd = 0xD7A4;

// The most used characters of everyday writing, from general frequency counts: Simplified
// Chinese,
constexpr std::u32string_view kTopSimplified =
    U"的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对"
    U"可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公"
    U"同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正"
    U"名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并"
    U"内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表"
    U"原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风"
    U"战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫"
    U"连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士"
    U"转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像"
    U"找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜"
    U"离虽坐集编宝谈府拉黑且随格尽讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷吗吧啊呀哦嗯哈谢晚"
    U"饭午周末钟买卖忙累睡早昨今朋妈爸哥姐妹欢迎麻烦辛苦考试医病药钥匙";

// the Traditional forms that differ from them (the forms both share count for both),
constexpr std::u32string_view kTopTraditional =
    U"這們個說來時會對國過還麼為學後於與發當開見經頭現樣將點實話兒問機給幾間東長門兩從動關員車電買"
    U"賣錢議腦覺嗎謝請訊氣體裡邊無愛讓認論義術結練許設計處總場師書報難數聽種業進應聯歡樂親萬濟際隊"
    U"區軍陽響幫該歲飯鐘週媽爺麵雙寫紅聲轉邊網頁號碼檔傳順記讀覺準備晚餐會議題劃錯誤";

// and Japanese forms and kanji.
constexpr std::u32string_view kTopJapanese =
    U"気会来時見話読書様円駅変払図楽写真説続帰戻込届仕事私彼達今日本語月曜火水木金土休駄遅";

constexpr std::u32string_view kTopHangul =
    U"이다는의에가을고하지서기로한도사자리나어아요게으해있수대시인정거들면니보부상그전주장일우라"
    U"제문내학만적오구원소성없것조생실되야네세데과여까알말좋안할했습같잘때더못무뭐저님마중회와너"
    U"좀왜래겠봐줘걸건집밥먹늘감합미워랑께든럼요쯤번달날년시간분오늘내일어제우리저희많이진짜정말";

// The characters that the bytes in rows [firstLead, lastLead] x [firstTrail, lastTrail] of a
// code page read as, each put in `set` through `index`.
template <std::size_t N, typename Index>
void ReadRows(int codePage, int firstLead, int lastLead, int firstTrail, int lastTrail,
              std::bitset<N>& set, Index index) {
    PooledIconv cd("WCHAR_T", std::string(RowOf(codePage)->iconvName));
    // Without the converter the set gains nothing, and characters that it alone would have held
    // come out as rare.
    if (!cd.IsOpen()) return;
    for (int lead = firstLead; lead <= lastLead; ++lead) {
        for (int trail = firstTrail; trail <= lastTrail; ++trail) {
            char bytes[2] = {char(lead), char(trail)};
            char32_t c = 0;
            char* in = bytes;
            std::size_t inLeft = 2;
            char* out = reinterpret_cast<char*>(&c);
            std::size_t outLeft = sizeof c;
            if (iconv(cd.Get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
                // The call with null arguments puts the converter back in its initial state, so
                // that a rejected pair cannot affect the next one.
                iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            // The subtraction in index is unsigned, so a character below the block wraps round to
            // a huge number: U+3000 less U+4E00 gives 0xFFFFE200. The one comparison with N
            // therefore drops characters on both sides of the block.
            if (const std::size_t at = index(c); at < N) set.set(at);
        }
    }
}

using IdeographSet = std::bitset<kIdeographEnd - kIdeographFirst>;

struct Tiers {
    IdeographSet topSimplified, topTraditional, topJapanese, topAny;
    IdeographSet gb2312, big5, jis, commonAny;
    std::bitset<kHangulEnd - kHangulFirst> topHangul;
    std::bitset<kHangulEnd - kHangulFirst> commonHangul;

    Tiers() {
        const auto ideograph = [](char32_t c) { return std::size_t(c - kIdeographFirst); };
        const auto hangul = [](char32_t c) { return std::size_t(c - kHangulFirst); };
        // set throws std::out_of_range for a position outside the bitset, so the lists may hold
        // only characters of their own block; a punctuation mark added to one would make the first
        // lookup throw.
        for (const char32_t c : kTopSimplified) topSimplified.set(ideograph(c));
        for (const char32_t c : kTopTraditional) topTraditional.set(ideograph(c));
        for (const char32_t c : kTopJapanese) topJapanese.set(ideograph(c));
        for (const char32_t c : kTopHangul) topHangul.set(hangul(c));
        // GB 2312 level 1, Big5's frequent characters, JIS X 0208 level 1, KS X 1001's Hangul.
        ReadRows(kGbkCodePage, 0xB0, 0xD7, 0xA1, 0xFE, gb2312, ideograph);
        // Big5's trail bytes lie in two ranges with a gap from 0x7F to 0xA0, hence two calls that
        // fill the same set.
        ReadRows(kBig5CodePage, 0xA4, 0xC5, 0x40, 0x7E, big5, ideograph);
        ReadRows(kBig5CodePage, 0xA4, 0xC5, 0xA1, 0xFE, big5, ideograph);
        ReadRows(kShiftJisCodePage, 0x88, 0x98, 0x40, 0xFC, jis, ideograph);
        ReadRows(kKoreanCodePage, 0xB0, 0xC8, 0xA1, 0xFE, commonHangul, hangul);
        // A form both writings share is a top one in both.
        topTraditional |= topSimplified & big5;
        // Needs jis already filled. 国 is in kTopSimplified but not in kTopJapanese; since the
        // Shift_JIS rows hold it as well, it becomes a top character for Japanese too.
        topJapanese |= topSimplified & jis;
        topAny = topSimplified | topTraditional | topJapanese;
        commonAny = gb2312 | big5 | jis;
    }
};

const Tiers& GetTiers() {
    // A local static is initialized once even when several threads make the first call together,
    // and being const afterwards it needs no lock.
    static const Tiers tiers;
    return tiers;
}

}  // namespace

Tier IdeographTier(char32_t c, int codePage) {
    // This must come before the subtraction below: operator[] of a bitset does not check its
    // position.
    if (c < kIdeographFirst || c >= kIdeographEnd) return Tier::kRare;
    const Tiers& t = GetTiers();
    const std::size_t at = c - kIdeographFirst;
    const auto tier = [at](const IdeographSet& top, const IdeographSet& common) {
        return top[at] ? Tier::kTop : common[at] ? Tier::kCommon : Tier::kRare;
    };
    switch (codePage) {
        case kGbkCodePage:
            return tier(t.topSimplified, t.gb2312);
        case kBig5CodePage:
            return tier(t.topTraditional, t.big5);
        case kShiftJisCodePage:
            return tier(t.topJapanese, t.jis);
        default:
            // Any region's list counts here. 這 is rare as read in GBK, being in neither
            // kTopSimplified nor the GB 2312 rows, but top here through kTopTraditional.
            return tier(t.topAny, t.commonAny);
    }
}

Tier HangulTier(char32_t c) {
    // Keeps the position inside both Hangul sets, which are indexed unchecked below.
    if (c < kHangulFirst || c >= kHangulEnd) return Tier::kRare;
    const Tiers& tiers = GetTiers();
    const std::size_t at = c - kHangulFirst;
    if (tiers.topHangul[at]) return Tier::kTop;
    return tiers.commonHangul[at] ? Tier::kCommon : Tier::kRare;
}

}  // namespace kalvex::codepage::detail
