# Shared locations for the scripts; sourced, not run.
QB_ROOT=${QB_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
QB_CACHE=${QB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillbay}
QB_MINGW_PREFIX=${QB_MINGW_PREFIX:-$QB_CACHE/mingw-deps}
QB_BUILD_NATIVE=${QB_BUILD_NATIVE:-$QB_ROOT/build/native}
QB_BUILD_WIN=${QB_BUILD_WIN:-$QB_ROOT/build/mingw}
export QB_ROOT QB_CACHE QB_MINGW_PREFIX QB_BUILD_NATIVE QB_BUILD_WIN

# The Wine settings every run of a Windows program shares: quiet, no Mono or
# Gecko prompts, no desktop entries, no debugger.
qb_wine_env() {
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"}
  export WINEARCH=${WINEARCH:-win64}
}
