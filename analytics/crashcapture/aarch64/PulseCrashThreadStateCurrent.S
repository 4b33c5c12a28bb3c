// pulsecrash_thread_state_current(callback, context) on aarch64: lays out a Linux machine context on its
// own stack with x0-x28 as they are at the call, fp as the caller's frame pointer, lr as the return
// address saved in the caller's frame record, sp as the caller's stack pointer at the call and pc as
// this routine's return address, and hands it to pulsecrash_thread_state_current_finish(callback,
// context, machine context), whose result it returns. Runs in a signal handler.
//
// Machine context: fault_address, regs[31], sp, pc, pstate, then 4096 reserved bytes from offset 288:
// 4384 bytes.

    .text
    .globl pulsecrash_thread_state_current
    .type pulsecrash_thread_state_current, %function
    .p2align 2
pulsecrash_thread_state_current:
    .cfi_startproc
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    .cfi_offset x29, -16
    .cfi_offset x30, -8
    mov x29, sp
    .cfi_def_cfa x29, 16
    sub sp, sp, #4096
    sub sp, sp, #288

    str xzr, [sp, #0]
    stp x0, x1, [sp, #8]
    stp x2, x3, [sp, #24]
    stp x4, x5, [sp, #40]
    stp x6, x7, [sp, #56]
    stp x8, x9, [sp, #72]
    stp x10, x11, [sp, #88]
    stp x12, x13, [sp, #104]
    stp x14, x15, [sp, #120]
    stp x16, x17, [sp, #136]
    stp x18, x19, [sp, #152]
    stp x20, x21, [sp, #168]
    stp x22, x23, [sp, #184]
    stp x24, x25, [sp, #200]
    stp x26, x27, [sp, #216]
    str x28, [sp, #232]
    // fp: the caller's frame pointer, saved by the stp above; lr: the return address in its record.
    ldr x9, [x29]
    str x9, [sp, #240]
    ldr x10, [x9, #8]
    str x10, [sp, #248]
    // sp: the caller's stack pointer at the call; pc: the instruction after the call.
    add x11, x29, #16
    str x11, [sp, #256]
    str x30, [sp, #264]
    // pstate and the first reserved words.
    str xzr, [sp, #272]
    str xzr, [sp, #280]
    stp xzr, xzr, [sp, #288]

    // callback and context are still in x0 and x1.
    mov x2, sp
    bl pulsecrash_thread_state_current_finish
    mov sp, x29
    .cfi_def_cfa sp, 16
    ldp x29, x30, [sp], #16
    .cfi_def_cfa_offset 0
    .cfi_restore x29
    .cfi_restore x30
    ret
    .cfi_endproc
    .size pulsecrash_thread_state_current, .-pulsecrash_thread_state_current

    .section .note.GNU-stack,"",%progbits
