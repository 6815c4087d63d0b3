#!/bin/bash
# One shard of a large conversion per task of a Slurm job array, one task per node (the
# program allows one copy at a time per user and uses all the cores of its node).
#
#   scripts/many-machines.sh --split-only --shards 16 --work /shared/work /shared/raws
#   sbatch --array=0-15 --export=ALL,WORK=/shared/work,OUT=/shared/out \
#       scripts/slurm/pixwright-shards.sbatch -c jpg --filename-mask=%filename%.%ext%
#
# Each task writes shard-NNN.status (the exit status), .out and .err into the work folder;
# resubmit the array indexes whose status is not 0.
#SBATCH --job-name=pixwright
#SBATCH --nodes=1
#SBATCH --ntasks=1
#SBATCH --exclusive
#SBATCH --output=/dev/null
set -u
name=$(printf 'shard-%03d' "$SLURM_ARRAY_TASK_ID")
pixwright -q -i "$WORK/$name.lst" -o "$OUT" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
status=$?
echo $status >"$WORK/$name.status"
exit $status
