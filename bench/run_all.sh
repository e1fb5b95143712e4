#!/bin/sh
# Runs every benchmark in bench/ once, with few runs each, and prints the
# machine's load (uptime) before and after each, so that a figure always
# comes with the load it was taken under:
#
#   bench/run_all.sh [BUILD] [INPUTS] > figures.txt
#
# BUILD is a build of the `release` preset (build/release by default);
# INPUTS is where the generated inputs go, made the first time
# (/tmp/quillo-bench-inputs by default). Every command runs pinned to the
# CPUs in QUILLO_BENCH_CPUS (2-14 unless set) and stops after
# QUILLO_BENCH_LIMIT seconds (600 unless set). ONLY, when set, runs only the
# benchmarks whose name it holds (space-separated).

set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
inputs=${2:-/tmp/quillo-bench-inputs}
cpus=${QUILLO_BENCH_CPUS:-2-14}
limit=${QUILLO_BENCH_LIMIT:-600}
only=${ONLY:-}
b=$build/bench
mkdir -p "$inputs"
inputs=$(cd "$inputs" && pwd)
# Some benchmarks find their helpers (tests/support) from the source tree.
cd "$root"

run() {
    name=$1
    shift
    if [ -n "$only" ] && ! printf ' %s ' "$only" | grep -q " $name "; then
        return
    fi
    echo "=== $name: $*"
    echo "load before: $(uptime)"
    taskset -c "$cpus" timeout "$limit" "$@" 2>&1
    echo "exit $?; load after: $(uptime)"
}

# Inputs, each made once.
made() { [ -e "$inputs/$1/.made" ]; }
make_inputs() {
    dir=$inputs/$1
    shift
    made "$(basename "$dir")" && return
    mkdir -p "$dir" && taskset -c "$cpus" "$@" "$dir" > /dev/null && touch "$dir/.made"
}
make_inputs ops "$b/pdf_engine_ops/bench_pdf_engine_ops" make-inputs
if [ ! -e "$inputs/ops/pages-100000.pdf" ] && [ -e "$inputs/ops/pages-1000.pdf" ]; then
    # 100,000 pages: the 1,000 a hundred times over, as one file.
    set -- qpdf --empty --pages
    for n in $(seq 100); do set -- "$@" "$inputs/ops/pages-1000.pdf"; done
    "$@" -- "$inputs/ops/pages-100000.pdf"
fi
# Scans of typeset text and photos at several resolutions, for compression.
make_inputs scans "$b/pdf_engine_ops/bench_pdf_engine_ops" make-scans
make_inputs extract "$b/convert_extract/convert_extract_bench" make-inputs
make_inputs layout "$b/convert_layout/convert_layout_bench" make-inputs
make_inputs convert "$b/convert/convert_bench" make-inputs
make_inputs editor "$b/editor/editor_bench" make-inputs
make_inputs flows "$b/flows/flows_bench" make-inputs
make_inputs forms "$b/form_fill/form_fill_bench" make-inputs
make_inputs engine "$b/pdf_engine/pdf_engine_bench" make-inputs
make_inputs translate "$b/translate/bench_translate" make-inputs

t="--runs 3 --warmup 1"
i=$inputs

run startup python3 "$root/bench/startup/bench_startup.py" --app "$build/quillo/app/quillo" --runs 5 \
    --program "$build/QuilloConvert/cli/quillo-convert" --program "$build/QuilloConvert/service/quillo-convert-service" \
    --program "$build/extensions/quillo-handoff" --program "$build/QuilloWidgetsExtension/quillo-widgets"
run idle python3 "$root/bench/idle/bench_idle.py" --app "$build/quillo/app/quillo" --seconds 5
run extract "$b/convert_extract/convert_extract_bench" extract "$i/extract/pages-500.pdf" $t
run extract-vector "$b/convert_extract/convert_extract_bench" vector "$i/extract/vector-page.pdf" $t
run reader "$b/pdf_reader/bench_pdf_reader" $t
run ops-merge "$b/pdf_engine_ops/bench_pdf_engine_ops" merge "$i"/ops/merge/part-*.pdf $t
run ops-split "$b/pdf_engine_ops/bench_pdf_engine_ops" split "$i/ops/pages-1000.pdf" $t
run ops-stamp "$b/pdf_engine_ops/bench_pdf_engine_ops" stamp "$i/ops/pages-500.pdf" $t
run ops-watermark "$b/pdf_engine_ops/bench_pdf_engine_ops" watermark "$i/ops/pages-500.pdf" $t
run ops-compress "$b/pdf_engine_ops/bench_pdf_engine_ops" compress "$i/ops/scan-50.pdf" "$i/ops/pages-1000.pdf" --runs 1 --warmup 0
run ops-compress-scans "$b/pdf_engine_ops/bench_pdf_engine_ops" compress "$i"/scans/scan-150dpi.pdf \
    "$i"/scans/scan-200dpi.pdf "$i"/scans/scan-300dpi.pdf "$i"/scans/text-and-photo-300dpi.pdf \
    "$i"/scans/photo-200dpi.pdf "$i"/scans/mixed.pdf --runs 1 --warmup 0
run huge-stamp "$b/pdf_engine_ops/bench_pdf_engine_ops" stamp "$i/ops/pages-100000.pdf" --runs 1 --warmup 0
run huge-page "$b/pdf_engine_ops/bench_pdf_engine_ops" page "$i/ops/pages-100000.pdf" $t
run pdf-objects "$b/pdf_objects/bench_pdf_objects" $t "$i/ops/pages-1000.pdf"
run engine-render "$b/pdf_engine/pdf_engine_bench" render "$i/engine/pages-100.pdf" $t
run engine-images "$b/pdf_engine/pdf_engine_bench" images "$i"/engine/photos/* $t
run forms-load "$b/form_fill/form_fill_bench" load "$i/forms/form-300.pdf" $t
run forms-fields "$b/form_fill/form_fill_bench" fields "$i/forms/form-300.pdf" $t
run forms-pages "$b/form_fill/form_fill_bench" pages "$i/forms/form-50.pdf"
run forms-flatten "$b/form_fill/form_fill_bench" flatten "$i/forms/form-50.pdf" $t
run flows-watermark "$b/flows/flows_bench" watermark "$i/flows/pages-100.pdf" $t
run flows-export "$b/flows/flows_bench" export "$i/flows/pages-100.pdf" $t
run flows-long "$b/flows/flows_bench" long "$i/flows/pages-100.pdf" $t
run flows-extract "$b/flows/flows_bench" extract "$i/flows/pages-100.pdf" $t
run flows-merge "$b/flows/flows_bench" merge "$i"/flows/merge/*.pdf $t
run editor-commits "$b/editor/editor_bench" commits "$i/editor/pages-200.pdf" "$i/editor/picture-5mb.png" --count 200
run editor-render "$b/editor/editor_bench" render "$i/editor/pages-200.pdf" --runs 1
run editor-scroll "$b/editor/editor_bench" scroll "$i/editor/pages-200.pdf"
run editor-grid "$b/editor/editor_bench" grid "$i/editor/pages-200.pdf"
run editor-save "$b/editor/editor_bench" save "$i/editor/pages-200.pdf" --runs 1
run editor-canvas-drag "$b/editor_canvas/editor_canvas_bench" drag $t
run editor-canvas-tiled "$b/editor_canvas/editor_canvas_bench" tiled $t
run capture-session "$b/capture_session/bench_capture_session" $t
run capture "$b/capture/capture_bench"
run camera-shutter "$b/camera/bench_camera" shutter $t
run camera-preview "$b/camera/bench_camera" preview --seconds 5
run camera-screen python3 "$root/bench/camera/bench_camera_screen.py" --app "$build/quillo/app/quillo" --seconds 5
run camera-card "$b/camera/bench_camera" card $t
run camera-text "$b/camera/bench_camera" text $t
run handoff "$b/handoff/bench_handoff" $t
run convert-speed "$b/convert/convert_bench" speed "$i/convert/plain.pdf" "$i/convert/two-column.pdf" $t
run convert-service "$b/convert_service/bench_convert_service" --runs 1 --warmup 0
run layout "$b/convert_layout/convert_layout_bench" layout "$i"/layout/*.pdf $t
run layout-limits "$b/convert_layout/convert_layout_bench" limits "$i/layout"
run cloud "$b/cloud/bench_cloud" --size-mb 50 $t
run line-count "$b/runtime/bench_line_count" $t
run settings "$b/settings/bench_settings" $t
run share-chooser "$b/share/bench_share_chooser" $t
run signature "$b/signature/bench_signature" $t
run storage "$b/storage/storage_bench" 2000
run storage-index "$b/storage_index/storage_index_bench" 500 $t
run translate-pages "$b/translate/bench_translate" pages "$i/translate/pages-10.pdf" $t
run translate-memory "$b/translate/bench_translate" memory "$i/translate"
run translate-preview "$b/translate/bench_translate" preview "$i/translate/pages-10.pdf" $t
run translate-load "$b/translate/bench_translate" load "$i/translate/pages-100.pdf" $t
run translate-batch "$b/translate/bench_translate" batch 40 $t
run text-recognition "$b/vision/text_recognition_bench" --runs 1 --warmup 0
run share python3 "$root/bench/share/bench_share.py" --harness "$build/quillo/share/share_harness" "$i/ops/pages-500.pdf"
