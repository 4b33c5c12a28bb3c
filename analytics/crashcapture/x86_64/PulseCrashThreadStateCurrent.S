// pulsecrash_thread_state_current(callback, context) on x86_64: lays out a Linux machine context on its
// own stack with the registers as they are at the call (rbp, rsp and rip as the caller's, just after the
// call) and hands it to pulsecrash_thread_state_current_finish(callback, context, machine context), whose
// result it returns. Runs in a signal handler.
//
// Machine context: gregs[23] (R8 R9 R10 R11 R12 R13 R14 R15 RDI RSI RBP RBX RDX RAX RCX RSP RIP EFL
// CSGSFS ERR TRAPNO OLDMASK CR2), then the floating-point pointer and 8 reserved words: 256 bytes.

    .text
    .globl pulsecrash_thread_state_current
    .type pulsecrash_thread_state_current, @function
    .p2align 4
pulsecrash_thread_state_current:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    subq $256, %rsp

    movq %r8, 0(%rsp)
    movq %r9, 8(%rsp)
    movq %r10, 16(%rsp)
    movq %r11, 24(%rsp)
    movq %r12, 32(%rsp)
    movq %r13, 40(%rsp)
    movq %r14, 48(%rsp)
    movq %r15, 56(%rsp)
    movq %rdi, 64(%rsp)
    movq %rsi, 72(%rsp)
    movq %rbx, 88(%rsp)
    movq %rdx, 96(%rsp)
    movq %rax, 104(%rsp)
    movq %rcx, 112(%rsp)
    // rbp: the caller's frame pointer, saved by the push above.
    movq 0(%rbp), %rax
    movq %rax, 80(%rsp)
    // rsp: the caller's stack pointer once this call has returned.
    leaq 16(%rbp), %rax
    movq %rax, 120(%rsp)
    // rip: the return address, the instruction after the call.
    movq 8(%rbp), %rax
    movq %rax, 128(%rsp)
    pushfq
    popq %rax
    movq %rax, 136(%rsp)
    // cs, gs and fs, 16 bits each from the bottom of one word.
    xorl %eax, %eax
    movw %fs, %ax
    shlq $16, %rax
    xorl %ecx, %ecx
    movw %gs, %cx
    orq %rcx, %rax
    shlq $16, %rax
    movw %cs, %cx
    orq %rcx, %rax
    movq %rax, 144(%rsp)
    // ERR, TRAPNO, OLDMASK, CR2, the floating-point pointer and the reserved words.
    xorl %eax, %eax
    movq %rax, 152(%rsp)
    movq %rax, 160(%rsp)
    movq %rax, 168(%rsp)
    movq %rax, 176(%rsp)
    movq %rax, 184(%rsp)
    movq %rax, 192(%rsp)
    movq %rax, 200(%rsp)
    movq %rax, 208(%rsp)
    movq %rax, 216(%rsp)
    movq %rax, 224(%rsp)
    movq %rax, 232(%rsp)
    movq %rax, 240(%rsp)
    movq %rax, 248(%rsp)

    // callback and context are still in rdi and rsi.
    movq %rsp, %rdx
    call pulsecrash_thread_state_current_finish@PLT
    leave
    .cfi_def_cfa %rsp, 8
    ret
    .cfi_endproc
    .size pulsecrash_thread_state_current, .-pulsecrash_thread_state_current

    .section .note.GNU-stack,"",@progbits
