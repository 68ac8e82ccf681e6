// The languages the two transcription routes understand.

export interface LanguageOption {
  code: string;
  name: string;
}

export const DEFAULT_LANGUAGE = "en";
export const AUTO_DETECT: LanguageOption = { code: "auto", name: "Detect automatically" };

const pairs = (text: string): LanguageOption[] =>
  text
    .trim()
    .split(/\s*;\s*/)
    .map((pair) => {
      const [code, ...name] = pair.split(" ");
      return { code, name: name.join(" ") };
    });

// The multilingual local model's languages.
export const LOCAL_LANGUAGES = pairs(`
  bg Bulgarian; hr Croatian; cs Czech; da Danish; nl Dutch; en English; et Estonian; fi Finnish; fr French;
  de German; el Greek; hu Hungarian; ga Irish; it Italian; lv Latvian; lt Lithuanian; mt Maltese; no Norwegian;
  pl Polish; pt Portuguese; ro Romanian; sk Slovak; sl Slovenian; es Spanish; sv Swedish
`);

// Cloud transcription's languages.
export const CLOUD_LANGUAGES = pairs(`
  af Afrikaans; sq Albanian; am Amharic; ar Arabic; as Assamese; hy Armenian; az Azerbaijani; ba Bashkir;
  eu Basque; be Belarusian; bn Bengali; bs Bosnian; br Breton; bg Bulgarian; yue Cantonese; ca Catalan;
  zh Chinese; hr Croatian; cs Czech; da Danish; nl Dutch; en English; et Estonian; fo Faroese; fi Finnish;
  fr French; gl Galician; ka Georgian; de German; el Greek; gu Gujarati; ht Haitian Creole; ha Hausa;
  haw Hawaiian; he Hebrew; hi Hindi; hu Hungarian; is Icelandic; id Indonesian; it Italian; ja Japanese;
  jw Javanese; kn Kannada; kk Kazakh; km Khmer; ko Korean; lo Lao; la Latin; lv Latvian; ln Lingala;
  lt Lithuanian; lb Luxembourgish; mk Macedonian; mg Malagasy; ms Malay; ml Malayalam; mt Maltese; mr Marathi;
  mi Maori; mn Mongolian; my Myanmar; ne Nepali; no Norwegian; nn Nynorsk; oc Occitan; ps Pashto; fa Persian;
  pl Polish; pt Portuguese; pa Punjabi; ro Romanian; ru Russian; sa Sanskrit; sr Serbian; sn Shona; sd Sindhi;
  si Sinhala; sk Slovak; sl Slovenian; so Somali; es Spanish; su Sundanese; sw Swahili; sv Swedish; tl Tagalog;
  tg Tajik; ta Tamil; tt Tatar; te Telugu; th Thai; bo Tibetan; tr Turkish; tk Turkmen; uk Ukrainian; ur Urdu;
  uz Uzbek; vi Vietnamese; cy Welsh; yi Yiddish; yo Yoruba
`);

export const CLOUD_CHOICES = [AUTO_DETECT, ...CLOUD_LANGUAGES];

const KNOWN_CODES = new Set([...LOCAL_LANGUAGES, ...CLOUD_LANGUAGES].map((language) => language.code));

/** A stored language the pages accept: "auto" or a code of either list; anything else reads as English. */
export function pageLanguage(value: unknown): string {
  if (value === AUTO_DETECT.code) return value;
  return typeof value === "string" && KNOWN_CODES.has(value) ? value : DEFAULT_LANGUAGE;
}
