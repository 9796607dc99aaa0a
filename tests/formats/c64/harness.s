; Runs the display routine of the runnable program under sim65 and writes the whole
; 64 KB memory to standard output after each step, through sim65's host calls.
; The test loads the program, the I/O values and this code into one memory image and
; fills in the addresses and the mode below. The first dump shows memory before the
; routine runs.

        * = $0200

hostwrite = $fff7               ; sim65: write(file, buffer, count), count in A/X
hostexit = $fff9                ; sim65: exit with the code in A
sp      = $02                   ; sim65's argument stack pointer (named in the header)

        jmp run
mainvec .word 0                 ; the SYS address of the BASIC line
showvec .word 0
pollvec .word 0
restorevec .word 0
mode    .byte 0                 ; 0: show, poll, restore one by one, a dump after each;
                                ; 1: the SYS address, a dump when it returns
status  .byte 0, 0, 0           ; processor status after show, poll, restore (or main)
polled  .byte 0                 ; A after poll

        .cerror mainvec != $0203 || mode != $020b || status != $020c || polled != $020f

run     ldx #$ff
        txs
        jsr dump
        lda mode
        beq steps
        jsr callmain
        jmp finish
steps   jsr callshow
        php
        pla
        sta status
        jsr dump
        jsr callpoll
        sta polled
        php
        pla
        sta status+1
        jsr dump
        jsr callrestore
finish  php
        pla
        sta status+2
        jsr dump
        lda #0
        jmp hostexit

callmain jmp (mainvec)
callshow jmp (showvec)
callpoll jmp (pollvec)
callrestore jmp (restorevec)

; Writes $0000-$FFFF to standard output in two halves.
dump    lda #$00
        jsr half
        lda #$80
half    sta arguments+1
        lda #<arguments
        sta sp
        lda #>arguments
        sta sp+1
        lda #0
        ldx #$80
        jmp hostwrite

arguments
        .word 0                 ; buffer (the last argument pushed)
        .word 1                 ; file: standard output
