#!/usr/bin/env bash
# Installs the pinned SDK (package-lock.json) into the build tree and runs compat.js.
# Fails loudly when the package cannot be installed: this test never passes without the SDK.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"; server="$2"; schema="$3"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
want="$(node -e "console.log(require('$here/package.json').dependencies.parse)")"
have="$(cd "$work" && node -e "try{console.log(require('parse/package.json').version)}catch(e){}" 2>/dev/null || true)"
if [ "$have" != "$want" ]; then
  if ! (cd "$work" && npm ci --no-audit --no-fund --ignore-scripts >npm.log 2>&1); then
    echo "compat: npm could not install parse@$want (see $work/npm.log):" >&2
    tail -20 "$work/npm.log" >&2
    exit 1
  fi
fi
cd "$work"
export NODE_PATH="$work/node_modules"
exec node "$here/compat.js" "$server" "$schema"
