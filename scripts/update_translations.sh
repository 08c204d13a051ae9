#!/usr/bin/env bash
# Brings the translation sources in resources/translations up to date with the
# texts in the code and the forms (lupdate), keeping every translation made so
# far. Run it after adding or changing a user-visible text, then translate
# what it reports as unfinished.
#
#   scripts/update_translations.sh           update zentrel_en.ts and zentrel_fr.ts
#   scripts/update_translations.sh --check   update copies only; fail when a
#                                            text lacks its English or French or
#                                            a translation loses a placeholder,
#                                            an HTML tag or its accelerator
#
# zentrel_de.ts holds only the language's key texts (the source texts are
# German) and is kept by hand.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
check=0
[ "${1:-}" = "--check" ] && check=1

lupdate_bin="$(command -v lupdate-qt5 || command -v lupdate || true)"
[ -x "$lupdate_bin" ] || lupdate_bin=/usr/lib/qt5/bin/lupdate
if [ ! -x "$lupdate_bin" ] || ! command -v python3 >/dev/null; then
  echo "lupdate or python3 not found (Debian: qttools5-dev-tools, python3)" >&2
  exit 77
fi
export QT_SELECT=qt5

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/scripts/translation_sources.py" "$here" "$work/src"

targets=()
for lang in en fr; do
  ts="$here/resources/translations/zentrel_$lang.ts"
  target="$ts"
  if [ $check = 1 ]; then
    target="$work/zentrel_$lang.ts"
    cp "$ts" "$target"
  fi
  "$lupdate_bin" -silent -locations none -no-obsolete -no-ui-lines \
    -source-language de_DE -target-language "${lang}_$( [ $lang = en ] && echo US || echo FR )" \
    "$work/src" -ts "$target"
  targets+=("$target")
done
if [ $check = 1 ]; then
  python3 "$here/scripts/check_translations.py" "${targets[@]}"
else
  python3 "$here/scripts/check_translations.py" "${targets[@]}" | grep -v '^  ' || true
fi
