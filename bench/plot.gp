# Time against pixel count and against file size, from the data that bench/report.py writes.
#   gnuplot -e "data='out/bench-plot.tsv'; out='out/bench.png'" bench/plot.gp
set terminal pngcairo size 1600,700 font ",10"
set output out
set datafile separator "\t"
set datafile missing "NaN"
set logscale xy
set grid
set key top left
set ylabel "ms per render"
set multiplot layout 1,2
set title "Time against pixel count (all cases)"
set xlabel "pixels of the rendering"
plot data using 2:5 with points pt 7 ps 0.4 lc rgb "#9ca3af" title "lunasvg floor", \
     data using 2:4 with points pt 7 ps 0.4 lc rgb "#2563eb" title "ours (under Wine)", \
     data using 2:6 with points pt 6 ps 0.4 lc rgb "#dc2626" title "rsvg-convert (native)"
set title "Time against file size (1920x1080 viewer fit)"
set xlabel "file bytes"
plot data using (strcol(1) eq "view1080" ? $3 : NaN):5 with points pt 7 ps 0.4 lc rgb "#9ca3af" title "lunasvg floor", \
     data using (strcol(1) eq "view1080" ? $3 : NaN):4 with points pt 7 ps 0.4 lc rgb "#2563eb" title "ours (under Wine)", \
     data using (strcol(1) eq "view1080" ? $3 : NaN):6 with points pt 6 ps 0.4 lc rgb "#dc2626" title "rsvg-convert (native)"
unset multiplot
