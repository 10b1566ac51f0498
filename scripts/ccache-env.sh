# Sourced by the build scripts: compiles go through ccache, whose cache (~/.cache/ccache) outlives
# the checkout. Paths are hashed relative to the checkout, so a fresh clone elsewhere still hits.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
